// The popup list box as an object: its items put in the table, found by value or index and
// removed, its attributes, and the sink that lets its slider scroll it.
#include <algorithm>
#include <cstring>
#include <new>

#include "lists/norv_list_box.h"
#include "lists/norv_popup_list_box.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// Connects the popup's operations to its item table and its slider to the first row shown. The
// slider notifies the sink, which calls FollowScrollBar, and that sets top_ and asks for a
// repaint. The look is shared by all popups and filled by ClassInit, which has to run with TRUE
// before a popup relies on it.
PopupLook g_look;

}  // namespace

// ---- The slider's sink ---------------------------------------------------------------------------

HRESULT PopupListSink::Follow(INorvControl* control) {
  // box_ is null once the popup has detached, so a late notification ends here.
  if (control == nullptr || box_ == nullptr) return E_NOTIMPL;
  box_->FollowScrollBar(control);
  return S_OK;
}

void NorvPopupListBox::FollowScrollBar(INorvControl* scroll_bar) {
  top_ = scroll_bar->GetInt();
  if (hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, FALSE);
}

// ---- The object ----------------------------------------------------------------------------------

const PopupLook& NorvPopupListBox::look() { return g_look; }

void NorvPopupListBox::ClassInit(BOOL init, const CLSID*) {
  if (!init) {
    UnregisterClassA(kPopupListBoxClass, ComUtilsGetModuleInstance());
    return;
  }
  g_look = ReadPopupLook(CurrentLookConfig());
  WNDCLASSA wc{};
  wc.style = CS_OWNDC | CS_NOCLOSE | CS_SAVEBITS;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = ComUtilsGetModuleInstance();
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kPopupListBoxClass;
  RegisterClassA(&wc);
}

NorvPopupListBox::NorvPopupListBox(IUnknown* outer, HRESULT* hr)
    : ComUtilsObject(outer, hr), scroll_bar_(MakeInnerSlider(SIZE{10, 50})),
      sink_(new (std::nothrow) PopupListSink(this)) {
  render_engine_ = GetRenderEngine();
  cursors_ = GetCursorProvider();
  // The object exists even after this failure, so the destructor tests each part before letting it
  // go.
  if ((!scroll_bar_ || sink_ == nullptr) && hr != nullptr) *hr = E_OUTOFMEMORY;
}

NorvPopupListBox::~NorvPopupListBox() {
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    // DestroyWindow sends messages before it returns, so the window's user data is cleared first,
    // as this object is already being torn down.
    SetWindowLongPtrA(hwnd_, GWL_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (scroll_bar_) {
    scroll_bar_->SetNotify(nullptr);
    scroll_bar_->DestroyWindow();
  }
  if (sink_ != nullptr) {
    // Detached before the release because another holder may keep the sink alive longer than the
    // popup.
    sink_->Detach();
    sink_->Release();
  }
  if (render_engine_ != nullptr) ReleaseRenderEngine();
  if (cursors_ != nullptr) ReleaseCursorProvider();
}

ComUtilsObject* NorvPopupListBox::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* box = new (std::nothrow) NorvPopupListBox(outer, hr);
  if (box == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return box;
}

HRESULT NorvPopupListBox::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvPopup) return ComUtilsGetInterface(static_cast<INorvPopup*>(this), ppv);
  // The sink answers for the notification interfaces with its own reference count, so a holder of
  // one does not keep the popup alive.
  if (iid == IID_INorvNotify || iid == IID_INorvNotify2)
    return ComUtilsGetInterface(static_cast<INorvNotify2*>(sink_), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT NorvPopupListBox::AddItem(const char* text, long value) {
  if (text == nullptr) return E_INVALIDARG;
  PopupListItem item;
  item.text = text;
  item.display = text;
  item.value = value;
  HRESULT made = S_OK;
  if (ComUtilsObject* object = NorvTextRenderer::CreateObject(nullptr, &made)) {
    // A failed renderer does not stop the add: the item goes into the table without one.
    if (FAILED(made) || FAILED(object->NonDelegatingQueryInterface(IID_INorvTextRenderer, item.renderer.put_void()))) {
      item.renderer.reset();
      delete object;
    }
  }
  if (item.renderer) {
    item.renderer->SetFont("Arial", 16, 0);
    item.renderer->SetText(text);
  }
  // In an unsorted table the value is also the position: adding A and then B, both with 0, puts B
  // first, while 100 in a short list appends. A refused duplicate answers E_FAIL.
  return items_.Put(std::move(item), value) ? S_OK : E_FAIL;
}

HRESULT NorvPopupListBox::GetItemText(long key, char* buffer, long size) {
  // The key is an item's value by default, or its index once kPopupAttrReportIndex is set.
  const PopupListItem* item = report_values_ ? items_.WithValue(key) : items_.At(key);
  if (item == nullptr || buffer == nullptr || size <= 0) return E_FAIL;
  // One byte is kept for the terminator, so "Banana" with size 4 gives "Ban" and still S_OK.
  const std::size_t copied = std::min(item->text.size(), std::size_t(size) - 1);
  std::memcpy(buffer, item->text.data(), copied);
  buffer[copied] = '\0';
  return S_OK;
}

HRESULT NorvPopupListBox::RemoveItem(long index) {
  if (!items_.RemoveAt(index)) return E_FAIL;
  // Moves the view up a row when it would reach past the end: with top_ 3, a maximum of 5 rows and
  // 8 items cut to 7, top_ becomes 2.
  if (top_ + maximum_rows_ > items_.count() && top_ > 0) --top_;
  return S_OK;
}

HRESULT NorvPopupListBox::SetAttribute(long id, LONG_PTR value) {
  switch (id) {
    // The least maximum is 2 rows; 1, 0 and negative values are raised to it.
    case kPopupAttrMaximumRows: maximum_rows_ = value <= 1 ? 2 : long(value); return S_OK;
    // Affects later additions only; items already in the table stay in their buckets.
    case kPopupAttrSorted: items_.sorted = value != 0; return S_OK;
    case kPopupAttrUnique: items_.unique = value != 0; return S_OK;
    case kPopupAttrReportIndex: report_values_ = value == 0; return S_OK;
    default: return E_NOTIMPL;
  }
}

}  // namespace ctlkit
