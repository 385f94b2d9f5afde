// The pad's windows, its browser over the pad's folder, its panel and what they report.
#include <cstdio>
#include <cstring>

#include "binsrv/binsrv_ids.h"
#include "binsrv/key_window_record.h"
#include "ctlkit/notify_sink.h"
#include "pad/snap_pad.h"
#include "pad/virtual_space_folder.h"
#include "win/com.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace fotrix {

// The panel's sink: clicks become the pad's commands, the slider scrolls the strip. It counts its
// own references; the pad holds the first and forgets itself before letting go.
class SnapPadSink final : public ctlkit::NorvNotifySink {
 public:
  explicit SnapPadSink(SnapPad* pad) : pad_(pad) {}
  // After this call a notification from a control that still holds the sink finds a null pad and
  // does nothing, so the sink may outlive the pad.
  void Forget() { pad_ = nullptr; }

  HRESULT OnDown(INorvControl*) override { return S_OK; }
  // Of the tracking reports only the slider's matter; the strip follows while the slider is being
  // dragged.
  HRESULT OnTrack(INorvControl* control) override {
    if (pad_ != nullptr && IdOf(control) == SnapPad::kScroll) pad_->OnScroll();
    return S_OK;
  }
  HRESULT OnClick(INorvControl* control) override {
    if (pad_ != nullptr) pad_->OnCommand(IdOf(control));
    return S_OK;
  }

 private:
  // Reads back the id that BuildPanel set on the control. A null control or a failed read gives
  // -1, which equals no command because the ids start at 0.
  static int IdOf(INorvControl* control) {
    std::int32_t id = -1;
    if (control == nullptr || FAILED(control->GetAttribute(ctlkit::kAttrControlId, &id))) return -1;
    return id;
  }
  SnapPad* pad_;
};

namespace {

// Panel attributes and values the pad sets; what they mean is the panel library's.
constexpr long kSliderRange = 15;
constexpr long kSliderStart = 16;
constexpr long kSliderAttribute44 = 44;
constexpr long kSliderAttribute45 = 45;
constexpr long kSliderAttribute76 = 76;

// Null until Create has stored the pad in the window, and null again once CloseWindows has cleared
// it.
SnapPad* PadOf(HWND window) { return reinterpret_cast<SnapPad*>(GetWindowLongPtrA(window, GWL_USERDATA)); }

LRESULT CALLBACK PadWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages sent while CreateWindowExA is still running, or during DestroyWindow, find no pad and
  // take the plain answers below.
  if (SnapPad* pad = PadOf(window)) return pad->PadMessage(message, wparam, lparam);
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_ERASEBKGND: return message == WM_ERASEBKGND ? 1 : 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
  }
}

LRESULT CALLBACK BackgroundWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_MOVE:
    case WM_TIMER: return 0;
    case WM_PAINT: {
      // Nothing is drawn here, but BeginPaint and EndPaint mark the area as painted; without them
      // Windows would keep sending WM_PAINT.
      if (GetUpdateRect(window, nullptr, FALSE)) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wparam == VK_ESCAPE) return 0;
      return DefWindowProcA(window, message, wparam, lparam);
    default: return DefWindowProcA(window, message, wparam, lparam);
  }
}

bool RegisterPadClass(const char* name, WNDPROC procedure, HINSTANCE module) {
  WNDCLASSA window_class{};
  // A class already registered for this module is used as it is, so registering twice counts as
  // success.
  if (GetClassInfoA(module, name, &window_class)) return true;
  // Without this style Windows sends no WM_LBUTTONDBLCLK, which PadMessage passes on to the
  // browser.
  window_class.style = CS_DBLCLKS;
  window_class.lpfnWndProc = procedure;
  window_class.cbClsExtra = 4;
  window_class.hInstance = module;
  window_class.hIcon = LoadIconA(module, MAKEINTRESOURCEA(SnapPad::kIconId));
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.lpszClassName = name;
  return RegisterClassA(&window_class) != 0;
}

}  // namespace

bool SnapPad::Create(HINSTANCE module) {
  // Kept before anything can fail, because CloseWindows unregisters the classes only when the
  // module is known.
  module_ = module;
  if (!RegisterPadClass(kPadClass, &PadWindowProc, module) ||
      !RegisterPadClass(kBackgroundClass, &BackgroundWindowProc, module))
    return false;
  // Created hidden and shown only at the end of Create, so a failed browser leaves nothing on the
  // screen. WS_CLIPCHILDREN keeps drawing in this window off the strip inside it.
  background_window_ = CreateWindowExA(0, kBackgroundClass, "SnapPad", WS_POPUP | WS_CLIPCHILDREN, kBackgroundX,
                                       kBackgroundY, kBackgroundWidth, kBackgroundHeight, nullptr, nullptr, module,
                                       nullptr);
  if (background_window_ == nullptr) return false;
  pad_window_ = CreateWindowExA(0, kPadClass, "", WS_CHILD, kStripX, kStripY, kStripWidth, kStripHeight,
                                background_window_, nullptr, module, nullptr);
  if (pad_window_ == nullptr) {
    // Cleared after it is destroyed, so that CloseWindows does not destroy the same window again.
    DestroyWindow(background_window_);
    background_window_ = nullptr;
    return false;
  }
  // From here on messages reach PadMessage, although the browser and the display do not exist yet;
  // that is why its branches test them for null.
  SetWindowLongPtrA(pad_window_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The caption editor finds the window that takes its keys through this record.
  window_record_.reset(binsrv::PublishKeyWindow(pad_window_));
  // Only the browser is essential. BuildPanel and SetBackground report nothing, so a pad without
  // its panel or tile still opens.
  if (!MakeBrowser()) return false;
  BuildPanel();
  SetBackground(module);
  ShowWindow(background_window_, SW_SHOWNORMAL);
  ShowWindow(pad_window_, SW_SHOW);
  UpdateWindow(pad_window_);
  // The browser counts its info tip delay and its scrolling during drags in ticks of its host.
  SetTimer(pad_window_, kTickTimer, kTickPeriodMs, nullptr);
  return true;
}

bool SnapPad::MakeBrowser() {
  if (!draw_) return false;
  // The view and the window are two interfaces of one object. Each member holds its own reference,
  // so both must be released before the display can go.
  if (CoCreateInstance(CLSID_DisplayWindow, nullptr, CLSCTX_INPROC_SERVER, IID_IDisplayView, display_.put_void()) !=
          S_OK ||
      display_->QueryInterface(IID_IDisplayWindow, display_window_.put_void()) != S_OK)
    return false;
  if (CoCreateInstance(CLSID_BinBrowserControl, nullptr, CLSCTX_INPROC_SERVER, IID_IBinBrowserControl,
                       browser_.put_void()) != S_OK)
    return false;
  RECT client{};
  GetClientRect(pad_window_, &client);
  // The strip window has no border, so its client area is its full size and the rectangle is 0, 0,
  // 546, 116 at first.
  const RECT rect{0, 0, client.right - client.left, client.bottom - client.top};
  if (FAILED(display_window_->Initialize(pad_window_, BIN_DISPLAY_TILED, &rect, 0, rect.right, rect.bottom)) ||
      FAILED(browser_->Init(display_.get(), &rect, this)))
    return false;
  browser_->SetRect(&rect);
  browser_->SetFlags(BIN_OPTION_LINK_MARKS, 0);
  // The pad keeps a plain pointer with a counted reference of its own, which CloseWindows gives
  // back.
  folder_node_ = new VirtualSpaceFolder(VirtualSpaceFolder::kFolderId, entries_);
  folder_node_->AddRef();
  browser_->OpenChild(folder_node_);
  browser_->Rescan();
  BinBrowserSettings settings{};
  // The mask names the settings this call carries; SetBackground later sends the background alone
  // in the same way.
  settings.mask = BIN_SET_VIEW_KIND | BIN_SET_PICON_SIZE;
  settings.viewKind = 2;
  settings.piconWidth = kThumbnailWidth;
  settings.piconHeight = kThumbnailHeight;
  browser_->SetSettings(&settings);
  return true;
}

// If the panel cannot be made, the sink and all the controls stay null, which OnScroll and
// CloseWindows allow for.
void SnapPad::BuildPanel() {
  if (CoCreateInstance(CLSID_NorvPanel, nullptr, CLSCTX_INPROC_SERVER, IID_INorvPanel, panel_.put_void()) != S_OK)
    return;
  sink_ = new SnapPadSink(this);
  IUnknown* sink = static_cast<INorvNotify2*>(sink_);
  // Makes one control, sets it up, gives it its id and adds it to the panel. The sink is connected
  // last, when the id it reads is already in place. A control that cannot be made is skipped and
  // its slot stays null, while the others are still added. The id doubles as the index into
  // controls_, so it must stay below kControlCount.
  const auto add = [&](int id, const CLSID& clsid, const char* text, auto&& set_up) {
    ComRef<INorvControl> control;
    if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_INorvControl, control.put_void()) != S_OK) return;
    if (text != nullptr) control->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(text));
    set_up(control.get());
    control->SetAttribute(ctlkit::kAttrControlId, id);
    panel_->AddControl(control.get(), 0);
    control->SetNotify(sink);
    controls_[std::size_t(id)] = std::move(control);
  };
  const auto nothing = [](INorvControl*) {};
  add(kClose, CLSID_NorvButton, "Close", nothing);
  add(kSaveAs, CLSID_NorvButton, "SaveAs", nothing);
  add(kScroll, CLSID_NorvSlider, nullptr, [](INorvControl* slider) {
    // The range is 65536, the same number OnScroll divides by; change them together.
    slider->SetAttribute(kSliderRange, 0x10000);
    slider->SetAttribute(kSliderStart, 0);
    slider->SetDouble(0.5);
    slider->SetAttribute(kSliderAttribute44, 1);
    slider->SetAttribute(kSliderAttribute45, 1);
    slider->SetInt(0);
  });
  add(kQuickSave, CLSID_NorvButton, "Quick Save", nothing);
  add(kDelete, CLSID_NorvButton, "Delete", nothing);
  add(kDeleteAll, CLSID_NorvButton, "DeleteAll", nothing);
  // The panel file sits under the install folder, as the control's other panels do.
  const std::string install = folder_.substr(0, folder_.size() - std::strlen("snappad\\"));
  if (SUCCEEDED(panel_->PutInWindow(background_window_, (install + kPanelFile).c_str()))) {
    if (controls_[kScroll]) controls_[kScroll]->SetAttribute(kSliderAttribute76, 1);
    RECT caption{0, 0, 1000, 40};
    panel_->SetPanelValue(ctlkit::kPanelValueCaptionRect, 0, &caption);
  }
}

void SnapPad::SetBackground(HINSTANCE module) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(kBackgroundBitmapId), RT_BITMAP);
  const auto* bytes = found != nullptr ? static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)))
                                       : nullptr;
  const std::size_t size = found != nullptr ? SizeofResource(module, found) : 0;
  constexpr int kTileWidth = 32, kTileHeight = 116;
  // 32 pixels of 3 bytes make 96, already a multiple of 4, so the bitmap's rows carry no padding
  // and both sides of the copy share one stride.
  constexpr std::size_t kTileStride = kTileWidth * 3;
  constexpr std::size_t kHeader = 40;
  // The pixels are expected right after the header: 40 + 96 * 116 = 11176 bytes at least. A
  // missing or shorter resource leaves the strip without its tile.
  if (bytes == nullptr || size < kHeader + kTileStride * kTileHeight) return;
  // The bitmap stores its bottom row first; the tile is drawn from its top row, so the rows are
  // turned over once here and the tile given its height as it is (the browser's tiles take no
  // negative heights).
  tile_pixels_.resize(kTileStride * kTileHeight);
  // Row 0 is read from stored row 115, at offset 40 + 115 * 96 = 11080, and ends at 11176, exactly
  // the size checked above.
  for (int row = 0; row < kTileHeight; ++row)
    std::memcpy(tile_pixels_.data() + std::size_t(row) * kTileStride,
                bytes + kHeader + std::size_t(kTileHeight - 1 - row) * kTileStride, kTileStride);
  // The record points into tile_pixels_ and the settings point to tile_. Both are members, so the
  // pointers stay valid after this function returns; do not resize the pixels while the browser
  // may use them.
  tile_ = BinTileRecord{0, 0, BinImageDescriptor{1, kTileWidth, kTileHeight, tile_pixels_.data(), LONG(kTileStride)},
                        0x3FFFFFFF, 0x3FFFFFFF};
  BinBrowserSettings settings{};
  settings.mask = BIN_SET_BACKGROUND;
  settings.background = BinElementHeader{BIN_ELEMENT_TILES, 1, &tile_};
  if (browser_) browser_->SetSettings(&settings);
  if (display_) display_->Update();
}

void SnapPad::OnScroll() {
  if (!browser_ || !controls_[kScroll]) return;
  const long value = controls_[kScroll]->GetInt();
  BinFlowInfo info{};
  if (browser_->GetInfo(&info) != S_OK) return;
  // The part of the strip that does not fit in the window. With an extent of 1092 and a window of
  // 546, the range is 546, and a slider at 32768, halfway, scrolls to -273: the offset is negative
  // because the content moves left.
  const LONG range = (info.extent.right - info.extent.left) - (info.window.right - info.window.left);
  browser_->ScrollTo(-LONG(double(value) / 65536.0 * double(range)), info.scrollY);
  Present();
}

void SnapPad::Present() {
  if (!display_) return;
  display_->Compose();
  display_->Present();
}

LRESULT SnapPad::PadMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // Passes a button event to the browser, or drops it while Busy has pointer input off. The base
  // is 1 for a press, 5 for a release and 9 for a double click; Shift adds 0x20 and Control 0x40,
  // so a Control click arrives as 0x41 and then 0x45.
  const auto mouse = [&](DWORD bits) {
    if (!pointer_input_ || !browser_) return;
    if ((wparam & MK_SHIFT) != 0) bits |= 0x20;
    if ((wparam & MK_CONTROL) != 0) bits |= 0x40;
    // The casts keep the sign: with the mouse captured, a point left of the strip comes as 0xFFFB
    // and must be read as -5, not 65531.
    browser_->HandleMouse(SHORT(LOWORD(lparam)), SHORT(HIWORD(lparam)), bits);
  };
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY: return 0;
    case WM_MOVE:
      if (display_window_) display_window_->UpdateWindowOrigin();
      return 0;
    case WM_SIZE: {
      const RECT rect{0, 0, LOWORD(lparam), HIWORD(lparam)};
      if (browser_) {
        browser_->SetDisplaySize(rect.right, rect.bottom);
        browser_->SetRect(&rect);
      }
      // The whole strip is drawn at once, so the area is then validated to spare a WM_PAINT for
      // the same content.
      Present();
      ValidateRect(pad_window_, &rect);
      return 1;
    }
    case WM_PAINT: {
      RECT update{};
      if (GetUpdateRect(pad_window_, &update, FALSE)) {
        PAINTSTRUCT paint;
        // Called even without a display, since the area must be marked as painted in either case.
        BeginPaint(pad_window_, &paint);
        if (display_) {
          display_->InvalidateWindowRect(&paint.rcPaint);
          display_->Present();
        }
        EndPaint(pad_window_, &paint);
      }
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_KEYDOWN:
      // Both keys are swallowed here, so pressing Delete over the strip does not delete snaps;
      // that goes through the panel's command.
      if (wparam == VK_ESCAPE || wparam == VK_DELETE) return 0;
      return DefWindowProcA(pad_window_, message, wparam, lparam);
    case WM_TIMER:
      if (browser_) browser_->Tick();
      return 0;
    case WM_MOUSEMOVE:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return 0;
    case WM_LBUTTONDOWN:
      // Capture brings the release to this window even when the button is let go outside the
      // strip.
      if (pointer_input_) SetCapture(pad_window_);
      mouse(1);
      return 0;
    case WM_LBUTTONUP:
      mouse(5);
      if (pointer_input_) ReleaseCapture();
      return 0;
    case WM_LBUTTONDBLCLK: mouse(9); return 0;
    default: return DefWindowProcA(pad_window_, message, wparam, lparam);
  }
}

// Matches browser items to listed snaps by the node id, which is the entry's id, and skips items
// that fail to answer or are not listed. The item pointer is not counted, so it is kept only while
// the snap is selected.
void SnapPad::MarkSelected(IBinItem** items, LONG count, bool selected) {
  for (LONG i = 0; items != nullptr && i < count; ++i) {
    BinItemRecord record{};
    record.mask = BIN_ITEM_NODE;
    if (items[i] == nullptr || items[i]->GetInfo(&record) != S_OK) continue;
    if (Entry* entry = FindEntry(record.child)) {
      entry->selected = selected;
      entry->item = selected ? items[i] : nullptr;
    }
  }
}

LONG SnapPad::ItemsAdded(IBinItem**, LONG) { return 0; }
LONG SnapPad::Reserved1(LONG, LONG) { return 0; }
LONG SnapPad::ItemsSelected(IBinItem** items, LONG count) {
  MarkSelected(items, count, true);
  return 0;
}
LONG SnapPad::ItemsDeselected(IBinItem** items, LONG count) {
  MarkSelected(items, count, false);
  return 0;
}
LONG SnapPad::DragOver(IBinItem**, LONG) { return 0; }
LONG SnapPad::ItemsOpened(IBinItem** items, LONG count) {
  BinItemRecord record{};
  record.mask = BIN_ITEM_NODE;
  // Only the first item opened is used, because the control can process one raw frame at a time.
  if (items == nullptr || count < 1 || items[0] == nullptr || items[0]->GetInfo(&record) != S_OK) return 0;
  if (FindEntry(record.child) != nullptr) Reopen(record.child);
  return 0;
}
LONG SnapPad::DragOutside(IBinItem**, LONG) { return 0; }
LONG SnapPad::FolderOpened(IBinPiconLoader* folder) {
  // The reference is taken before the old one is dropped, so the folder survives when it is the
  // one already held. A null folder just clears the member.
  if (folder != nullptr) folder->AddRef();
  current_folder_.reset(folder);
  return 0;
}
LONG SnapPad::Scrolled() { return 0; }
LONG SnapPad::Changed() { return 0; }
LONG SnapPad::Ask(BinQuestion*) { return 0; }

// Takes things down from the users to what they use: the browser before the display it draws
// through, the controls before their sink and panel, and the windows after all of these.
void SnapPad::CloseWindows() {
  current_folder_.reset();
  browser_.reset();
  display_window_.reset();
  display_.reset();
  if (folder_node_ != nullptr) {
    // The link to the pad is cut first, as another holder may keep the node alive past this
    // release.
    folder_node_->SetPad(nullptr);
    folder_node_->Release();
  }
  for (auto& control : controls_) {
    if (control) control->SetNotify(nullptr);
    control.reset();
  }
  if (sink_ != nullptr) {
    sink_->Forget();
    sink_->Release();
  }
  panel_.reset();
  if (pad_window_ != nullptr) {
    KillTimer(pad_window_, kTickTimer);
    // Cleared before the window is destroyed, so the messages DestroyWindow sends do not enter a
    // pad that is already half taken down.
    SetWindowLongPtrA(pad_window_, GWL_USERDATA, 0);
    DestroyWindow(pad_window_);
  }
  if (background_window_ != nullptr) DestroyWindow(background_window_);
  window_record_.close();
  // The classes' procedures live in the control's library, which may be unloaded after the pad
  // has gone; a class left behind would call into nothing the next time a pad opens.
  if (module_ != nullptr) {
    // Windows refuses to unregister a class that still has windows, so this must follow both
    // DestroyWindow calls.
    UnregisterClassA(kPadClass, module_);
    UnregisterClassA(kBackgroundClass, module_);
  }
}

}  // namespace fotrix
