// The browser's reports: the path line, the history buttons and the scroll bar follow the
// folder and the selection; an opened picture runs the picture view; a drag out of the view
// becomes an OLE drag of the one file.
#include "program/browser_sink.h"

#include <cstring>

#include "dragdrop/drag_data_object.h"
#include "dragdrop/drop_target.h"
#include "program/roamer_app.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace imageroamer {

UINT ItemsAddedMessage();

namespace {

std::string ItemPath(IBinBrowser* browser, BinItem* item) {
  char path[MAX_PATH]{};
  if (item == nullptr || FAILED(browser->GetItemPath(item, path))) return {};
  path[MAX_PATH - 1] = '\0';
  return path;
}

void Fill(char* out, const std::string& text) {
  const std::size_t length = std::min<std::size_t>(text.size(), MAX_PATH - 1);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

}  // namespace

void RoamerBrowserSink::ShowPath(const std::string& path) {
  app_.shown_path = path;
  // The browser reports its folder again whenever the folder changes on disk: what a person is
  // typing into the path line meanwhile stays, and the new path is where the next edit starts.
  if (!app_.editing) app_.edited_path = path;
  app_.DrawPath(app_.editing ? app_.edited_path : app_.shown_path);
}

LONG RoamerBrowserSink::OnFolderOpened(const char* folder) {
  app_.current_folder = folder != nullptr ? folder : "";
  app_.selected = nullptr;
  ShowPath(app_.current_folder);
  app_.UpdateScrollBar();
  app_.UpdateHistoryCells();
  app_.ComposeAndPresent();
  return 0;
}

LONG RoamerBrowserSink::OnItemSelected(BinItem* item) {
  app_.selected = item;
  ShowPath(ItemPath(app_.browser.get(), item));
  app_.ComposeAndPresent();
  return 0;
}

LONG RoamerBrowserSink::OnItemDeselected(BinItem*) {
  app_.selected = nullptr;
  app_.shown_path = app_.current_folder;
  app_.DrawPath(app_.editing ? app_.edited_path : app_.shown_path);
  app_.ComposeAndPresent();
  return 0;
}

LONG RoamerBrowserSink::OnItemOpened(BinItem* item) {
  app_.OpenItem(item);
  return 0;
}

LONG RoamerBrowserSink::OnViewChanged(BinItem*) {
  app_.UpdateScrollBar();
  app_.ComposeAndPresent();
  return 0;
}

LONG RoamerBrowserSink::OnItemAdded(BinItem*) {
  // May come from the browser's picon thread, which must not call back into the browser: the
  // main window recomputes the scroll bar when it takes the message.
  if (app_.main_window != nullptr) PostMessageA(app_.main_window, ItemsAddedMessage(), 0, 0);
  return 0;
}

LONG RoamerBrowserSink::OnDragOut(BinItem* item) { return app_.DragOut(item); }

void RoamerApp::OpenItem(BinItem* item) {
  picture_view_open = true;
  const std::string path = ItemPath(browser.get(), item);
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  PictureViewCallbacks callbacks;
  callbacks.next = [this](char* out) {
    std::string next;
    if (selected != nullptr && SUCCEEDED(browser->SelectNextVisibleItem(selected))) next = ItemPath(browser.get(), selected);
    Fill(out, next);
  };
  callbacks.previous = [this](char* out) {
    std::string previous;
    if (selected != nullptr && SUCCEEDED(browser->SelectPreviousItem(selected)))
      previous = ItemPath(browser.get(), selected);
    Fill(out, previous);
  };
  callbacks.peek = [this](char* out) {
    std::string following;
    BinItem* walk = selected;
    if (walk != nullptr && browser->GetNextVisibleItem(&walk) == S_OK && walk != nullptr)
      following = ItemPath(browser.get(), walk);
    Fill(out, following);
  };
  settings.data.view_options = run_picture_view(path.c_str(), settings.data.view_options, &callbacks);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  picture_view_open = false;
}

LONG RoamerApp::DragOut(BinItem* item) {
  const std::string path = ItemPath(browser.get(), item);
  browser->HideItem(item, 1);
  DragDataObject* drag = DragDataObject::Create();
  if (drag == nullptr) {
    browser->ShowItem(item, 1);
    return 0;
  }
  drag->AddRef();
  if (drop_target != nullptr) drop_target->set_own_drag(drag);
  DWORD effect = 0;
  const HRESULT result = drag->StartDrag(path.c_str(), 0xFFFFFFFFu, nullptr, &effect);
  if (result == DRAGDROP_S_DROP) {
    ReleaseCapture();
    browser->HandleMessage(0, 0, BIN_EVENT_LEFT | BIN_EVENT_UP);
  } else if (result == DRAGDROP_S_CANCEL) {
    SetCapture(bin_window);
  }
  browser->ShowItem(item, 1);
  if (drop_target != nullptr) drop_target->set_own_drag(nullptr);
  drag->Release();
  return 0;
}

}  // namespace imageroamer
