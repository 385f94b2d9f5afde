// Hiding and showing children, and putting every child back into the arrangement. Hiding and
// showing take the library's hide lock, so that two calls never interleave their walks.
#include <algorithm>
#include <mutex>

#include "panel/norv_panel.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {
namespace {

// Made when the library loads and gone when it unloads; nothing else takes it.
std::mutex g_hide_lock;

// The first `count` entries of a list; a null list is empty.
bool Lists(INorvControl* const* list, long count, const INorvControl* control) {
  if (list == nullptr || count <= 0) return false;
  return std::find(list, list + count, control) != list + count;
}

// A list and its count agree when both are given or both are absent.
bool Agrees(INorvControl* const* list, long count) { return (list == nullptr) == (count == 0) && count >= 0; }

long Length(INorvControl* const* list, long count) { return list != nullptr && count > 0 ? count : 0; }

}  // namespace

void NorvPanel::InvalidateChildArea(INorvControl* child) {
  // Where the child's window stands in the host; the window going or coming shows that area.
  HWND hwnd = host();
  RECT area{};
  if (hwnd == nullptr || child->GetRect(&area) != S_OK) return;
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&area), 2);
  // With the children there: under a host that clips its children, a window that stays would
  // otherwise keep showing the control.
  RedrawWindow(hwnd, &area, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

HRESULT NorvPanel::SetControlsHidden(INorvControl** show, long show_count, INorvControl** hide, long hide_count) {
  const bool lists_agree = Agrees(show, show_count) && Agrees(hide, hide_count);
  const long hide_length = Length(hide, hide_count);
  const long all_length = hide_length + Length(show, show_count);
  long treated = 0;
  {
    std::lock_guard lock(g_hide_lock);
    arranging_ = TRUE;
    for (const auto& entry : children_) {
      if (treated >= hide_length) break;
      if (!Lists(hide, hide_count, entry->control)) continue;
      entry->position.entryFlags |= kEntryHidden;
      entry->control->SetState(kStateHidden, kStateHidden);
      InvalidateChildArea(entry->control);
      ++treated;
    }
    for (const auto& entry : children_) {
      if (treated >= all_length) break;
      if (!Lists(show, show_count, entry->control)) continue;
      entry->position.entryFlags &= ~kEntryHidden;
      entry->control->SetState(0, kStateHidden);
      InvalidateChildArea(entry->control);
      ++treated;
    }
    arranging_ = FALSE;
  }
  if (treated == 0) return S_FALSE;
  return lists_agree ? S_OK : E_INVALIDARG;
}

HRESULT NorvPanel::ResetControls() {
  for (const auto& entry : children_) {
    entry->control->SetRedraw(FALSE);
    if (host() != nullptr && entry->hidden()) entry->control->SetState(0, kStateHidden);
    entry->position.entryFlags &= ~(kEntryHidden | kEntryFixed);
  }
  Arrange();
  return S_OK;
}

}  // namespace ctlkit
