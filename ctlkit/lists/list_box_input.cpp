// The list box's mouse: the row under the pointer lit, a press and release on one row toggling
// its mark (or marking only it), and the click reported after the parent hears of the release.
#include "lists/norv_list_box.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

long NorvListBox::HitRow(POINT point) const {
  // Only shown rows count: rows scrolled away keep the places they last had.
  long index = top_;
  for (const NorvListItem* item = ItemAt(items_, top_); item != nullptr && index < top_ + visible_rows_;
       item = item->next.get(), ++index)
    if (PtInRect(&item->row, point)) return index;
  return -1;
}

LRESULT NorvListBox::OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  POINT point;
  SplitPointParam(&point, lparam);
  if (const long row = HitRow(point); row >= 0) {
    previous_hot_ = hot_;
    hot_ = row;
    if (hot_ != previous_hot_) Invalidate(nullptr, FALSE);
  }
  return NorvControl::OnMouseMove(hwnd, message, wparam, lparam);
}

LRESULT NorvListBox::OnLButtonDown(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  if (INorvNotify* sink = notify(); sink != nullptr && sink->OnPress(this) == S_OK) return 0;
  pressing_ = true;
  saved_capture_ = SetCapture(hwnd);
  POINT point;
  SplitPointParam(&point, lparam);
  pressed_ = HitRow(point);
  return 0;
}

LRESULT NorvListBox::OnLButtonUp(HWND, UINT, WPARAM, LPARAM lparam) {
  if (!pressing_) return 0;
  pressing_ = false;
  if (saved_capture_ != nullptr) SetCapture(saved_capture_);
  else ReleaseCapture();
  saved_capture_ = nullptr;
  POINT point;
  SplitPointParam(&point, lparam);
  const long row = HitRow(point);
  if (row >= 0 && row != pressed_) return 0;
  if (row >= 0) {
    for (NorvListItem* item = items_.get(), *hit = ItemAt(items_, row); item != nullptr; item = item->next.get()) {
      if (single_select_) item->selected = item == hit;
      else if (item == hit) item->selected = !item->selected;
    }
    Invalidate(nullptr, FALSE);
  }
  if (parent_ != nullptr) PostMessageA(parent_, WM_LBUTTONUP, 0, 0);
  if (INorvNotify* sink = notify()) sink->OnClick(this);
  return 0;
}

}  // namespace ctlkit
