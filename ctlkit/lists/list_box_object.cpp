// The list box as an object: its rows and their marks, its attribute, window, requested size and
// the sink that lets the inner slider scroll it.
#include <algorithm>
#include <cstring>
#include <new>

#include "lists/norv_list_box.h"
#include "slider/norv_slider.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// Keeps the rows in a linked list and carries out the calls that add, remove, mark, count and read
// them. The inner slider is made in the constructor, hidden, and gets its window and its sink only
// in CreateWindow. From then on a slider movement reaches the sink's Follow, which hands it to
// FollowScrollBar to set the top row. Changes to the rows go the other way: they set the slider's
// maximum from the item count less the visible rows. The destructor cuts the slider and the sink
// loose before the box is gone.
void WriteValue(void* out, std::int32_t value) { std::memcpy(out, &value, sizeof value); }

// A kind that is neither of the two matches each row. GetItemCount refuses unknown kinds
// beforehand, while GetItemIndices treats them as all.
bool OfKind(const NorvListItem& item, long kind) {
  if (kind == kItemsSelected) return item.selected != 0;
  if (kind == kItemsUnselected) return item.selected == 0;
  return true;
}

}  // namespace

// Returns an empty reference on failure, which the constructor reports as E_OUTOFMEMORY.
ComRef<INorvControl> MakeInnerSlider(SIZE requested) {
  ComRef<INorvControl> slider;
  HRESULT made = S_OK;
  ComUtilsObject* object = NorvSlider::CreateObject(nullptr, &made);
  if (object == nullptr) return slider;
  // On success the queried interface is what holds the slider; the plain object pointer is not
  // used again.
  if (FAILED(made) || FAILED(object->NonDelegatingQueryInterface(IID_INorvControl, slider.put_void()))) {
    slider.reset();
    delete object;
    return slider;
  }
  slider->SetAttribute(kAttrHorizontal, 0);
  slider->SetAttribute(kAttrPaintByParent, 1);
  slider->SetAttribute(kAttrMinimum, 0);
  slider->SetSize(kSizeHandle, &requested);
  return slider;
}

// ---- The slider's sink ---------------------------------------------------------------------------

HRESULT ListBoxSink::Follow(INorvControl* control, BOOL update_now) {
  // Only a slider is followed, and only while the sink still has a box; other calls get E_NOTIMPL.
  if (control == nullptr || control->GetType() != kTypeSlider || box_ == nullptr) return E_NOTIMPL;
  box_->FollowScrollBar(control, update_now);
  return S_OK;
}

void NorvListBox::FollowScrollBar(INorvControl* scroll_bar, BOOL update_now) {
  // The position is taken unchecked, so the slider's minimum of 0 and the maximum set from the
  // item count are what keep the top row within the list.
  top_ = scroll_bar->GetInt();
  Invalidate(nullptr, update_now);
}

// ---- The object ----------------------------------------------------------------------------------

NorvListBox::NorvListBox(IUnknown* outer, HRESULT* hr)
    : NorvControl(outer, hr), scroll_bar_(MakeInnerSlider(SIZE{20, 50})), check_(LoadCheckMark()),
      sink_(new (std::nothrow) ListBoxSink(this)) {
  set_type(kTypeListBox);
  // Shown only while the items outnumber the rows.
  if (scroll_bar_) scroll_bar_->SetState(kStateHidden, kStateHidden);
  // The object exists even when this fails, so the destructor tests both pointers.
  if ((!scroll_bar_ || sink_ == nullptr) && hr != nullptr) *hr = E_OUTOFMEMORY;
}

NorvListBox::~NorvListBox() {
  // The slider keeps its sink without a reference and may outlive the list box in its window.
  if (scroll_bar_) {
    scroll_bar_->SetNotify(nullptr);
    scroll_bar_->DestroyWindow();
  }
  if (sink_ != nullptr) {
    // Detaching comes before the release, because another holder could keep the sink alive after
    // the box is gone.
    sink_->Detach();
    sink_->Release();
  }
}

void NorvListBox::ClassInit(BOOL init, const CLSID*) {
  if (!init) {
    UnregisterControlWindowClass(ComUtilsGetModuleInstance());
    return;
  }
  // The button's registration, made earlier in the table, stands.
  RegisterControlWindowClass(ComUtilsGetModuleInstance(), kListBoxClassStyle);
  ReadLookDefaults();
}

ComUtilsObject* NorvListBox::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* box = new (std::nothrow) NorvListBox(outer, hr);
  if (box == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return box;
}

HRESULT NorvListBox::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvListBox) return ComUtilsGetInterface(static_cast<INorvListBox*>(this), ppv);
  // Rows are not pictures and take no drops.
  if (iid == IID_INorvControlPictures || iid == IID_IDropTarget) {
    if (ppv != nullptr) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  return NorvControl::NonDelegatingQueryInterface(iid, ppv);
}

// ---- Rows ----------------------------------------------------------------------------------------

HRESULT NorvListBox::AddItem(const char* text, long position) {
  NorvListItem* item = Insert(items_, text, position);
  if (item == nullptr) return E_FAIL;
  // The new row is fitted to the present text width; if it makes the slider appear,
  // UpdateScrollBarForCount refits all rows to the narrower one.
  FitText(*item);
  UpdateScrollBarForCount();
  Invalidate(nullptr, FALSE);
  return S_OK;
}

HRESULT NorvListBox::GetItemText(long index, char* buffer, long size) {
  const NorvListItem* item = ItemAt(items_, index);
  if (item == nullptr) return E_INVALIDARG;
  if (buffer == nullptr || size <= 0) return E_INVALIDARG;
  const std::string text = item->text.value_or(std::string());
  // One byte is kept for the terminator. "Hello" into a buffer of 4 gives "Hel" and S_FALSE, which
  // tells the caller that the text was cut.
  const std::size_t room = std::size_t(size) - 1;
  const std::size_t copied = std::min(text.size(), room);
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return copied == text.size() ? S_OK : S_FALSE;
}

HRESULT NorvListBox::RemoveItem(long index) {
  if (!items_) return S_FALSE;
  RemoveAt(items_, index);
  // The old top row may lie past the end of the shorter list, so scrolling starts again from the
  // first row.
  ResetScroll();
  Invalidate(nullptr, FALSE);
  return S_OK;
}

// Sets range and position but not visibility; GetPreferredSize hides the slider once the items
// fit.
void NorvListBox::ResetScroll() {
  if (scroll_bar_) {
    scroll_bar_->SetAttribute(kAttrMaximum, std::max(0L, Count(items_) - visible_rows_));
    scroll_bar_->SetInt(0);
  }
  top_ = 0;
}

HRESULT NorvListBox::SelectOnly(long index) {
  // Set even when the list is empty or the index is wrong: from here on a click marks one row and
  // clears the others.
  single_select_ = true;
  if (!items_) return E_FAIL;
  NorvListItem* chosen = ItemAt(items_, index);
  const HRESULT result = chosen != nullptr ? S_OK : E_FAIL;
  // An index without a row marks the first row instead, and the call still returns E_FAIL.
  if (chosen == nullptr) chosen = items_.get();
  for (NorvListItem* item = items_.get(); item != nullptr; item = item->next.get()) item->selected = item == chosen;
  return result;
}

HRESULT NorvListBox::GetItemCount(long kind, long* count) {
  if (count == nullptr) return E_POINTER;
  // An empty list is answered before the kind is looked at, so an unknown kind gives 0 and S_FALSE
  // here but -1 and E_INVALIDARG on a filled list.
  if (!items_) {
    *count = 0;
    return S_FALSE;
  }
  if (kind != kItemsAll && kind != kItemsSelected && kind != kItemsUnselected) {
    *count = -1;
    return E_INVALIDARG;
  }
  long n = 0;
  for (const NorvListItem* item = items_.get(); item != nullptr; item = item->next.get()) n += OfKind(*item, kind);
  *count = n;
  return S_OK;
}

HRESULT NorvListBox::GetItemIndices(long kind, long* indices, long* count) {
  if (indices == nullptr || count == nullptr) return E_INVALIDARG;
  if (!items_) return S_FALSE;
  // On entry count holds the room in indices, on return the number written. With rows 1, 4 and 6
  // marked and room for 2, the caller gets 1 and 4, a count of 2 and S_FALSE. For an empty list
  // count is left as it was.
  const long capacity = *count;
  long written = 0, index = 0;
  for (const NorvListItem* item = items_.get(); item != nullptr; item = item->next.get(), ++index) {
    if (!OfKind(*item, kind)) continue;
    if (written >= capacity) {
      *count = written;
      return S_FALSE;
    }
    indices[written++] = index;
  }
  *count = written;
  return S_OK;
}

HRESULT NorvListBox::MarkItem(long index, long selected) {
  NorvListItem* item = ItemAt(items_, index);
  if (item == nullptr) return E_FAIL;
  // Only this row changes, even in single selection, and no repaint is requested.
  item->selected = selected;
  return S_OK;
}

HRESULT NorvListBox::SelectItem(long index) { return MarkItem(index, 1); }
HRESULT NorvListBox::DeselectItem(long index) { return MarkItem(index, 0); }

// ---- Attributes and window -----------------------------------------------------------------------

HRESULT NorvListBox::SetAttribute(long id, LONG_PTR value) {
  if (id != kAttrHideChecks) return NorvControl::SetAttribute(id, value);
  // The attribute says hide and the field says show, so the value is inverted here and again in
  // GetAttribute.
  show_checks_ = value == 0;
  Invalidate(nullptr, FALSE);
  return S_OK;
}

HRESULT NorvListBox::GetAttribute(long id, void* out) {
  if (id != kAttrHideChecks) return NorvControl::GetAttribute(id, out);
  if (out == nullptr) return E_POINTER;
  WriteValue(out, show_checks_ ? 0 : 1);
  return S_OK;
}

HRESULT NorvListBox::CreateWindow(HWND parent, long x, long y) {
  if (window() != nullptr) return E_FAIL;
  // Kept because the parent is posted a WM_LBUTTONUP after each completed click.
  parent_ = parent;
  HWND hwnd = CreateControlWindow(parent, x, y, WS_CLIPSIBLINGS, "NORVLISTBOX");
  if (hwnd == nullptr) return E_FAIL;
  if (scroll_bar_) {
    // The slider stands right of the mark and the text: a text width of 75 and a mark 12 wide put
    // it at 75 + 10 + 12 = 97.
    scroll_bar_->CreateWindow(hwnd, text_width_ + 10 + (show_checks_ ? check_.width : 0), 1);
    scroll_bar_->SetNotify(sink_);
  }
  ApplyWindowRegion();
  ShowWindow(hwnd, SW_SHOW);
  RecalcLayout();
  return S_OK;
}

HRESULT NorvListBox::SetSize(long kind, const SIZE* size) {
  if (size == nullptr) return E_INVALIDARG;
  // The height counts rows; -1 (or any count below one row) asks for the usual five.
  visible_rows_ = size->cy > 0 ? size->cy : 5;
  // A first value only: Refit below replaces it by the preferred width less a visible slider.
  text_width_ = std::max<long>(75, size->cx);
  if (scroll_bar_) {
    const SIZE bar{-1, size->cy};
    scroll_bar_->SetSize(kind, &bar);
  }
  // Stored under kSizeHandle whatever kind was passed, since GetPreferredSize and GetMinimumSize
  // read the request from there. It must precede Refit, which depends on it.
  const HRESULT result = NorvControl::SetSize(kSizeHandle, size);
  Refit();
  SIZE scratch{};
  // Called for its effects, not the size: it places the rows and the slider for the new request.
  GetPreferredSize(&scratch);
  return result;
}

}  // namespace ctlkit
