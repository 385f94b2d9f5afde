// The strip's layouts and geometry: construction, the rectangle, the visible slot count, the
// scroll range, the slot under a point and the redraw of the strip's rectangle.
#include <algorithm>
#include <mutex>

#include "mainwindow/main_commands.h"
#include "storyboard/storyboard_ctrl.h"
#include "tellarion/show_object.h"
#include "win/thread.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "zxr/iwmx.h"

namespace tellarion::app {

namespace {

// Rounds up to an even number, 101 to 102 while 66 stays 66, which makes half a pitch exact.
constexpr int EvenUp(int value) { return (value + 1) / 2 * 2; }

constexpr StoryboardLayout MakeLayout(RECT rect, int width, int height, int gap, int row_gap) {
  return StoryboardLayout{rect,        width, height,  gap, row_gap, 11, width + gap, EvenUp(width + gap),
                          EvenUp(height + row_gap), 3 * width};
}

// The rectangles carry width and height in right and bottom, as the constructor reads them: 544 is
// the width, not the right edge. 96 + 5 = 101 gives the pitch 102, and 72 + 3 = 75 the row pitch
// 76.
constexpr StoryboardLayout kStoryboardLayout = MakeLayout(RECT{48, 5, 544, 98}, 96, 72, 5, 3);
constexpr StoryboardLayout kShowTileLayout = MakeLayout(RECT{59, 130, 71, 68}, 64, 48, 2, 2);
static_assert(kStoryboardLayout.pitch == 102 && kStoryboardLayout.row_pitch == 76);
static_assert(kShowTileLayout.pitch == 66 && kShowTileLayout.row_pitch == 50);

}  // namespace

const StoryboardLayout& LayoutFor(bool show_tile) { return show_tile ? kShowTileLayout : kStoryboardLayout; }

StoryboardCtrl::StoryboardCtrl(std::unique_ptr<StoryboardHost> host)
    : WindowBase(nullptr), host_(std::move(host)), layout_(kStoryboardLayout) {
  // SelectItem compares against this id, so the control has to be constructed on the
  // user-interface thread.
  ui_thread_ = GetCurrentThreadId();
  class_name_ = "StoryboardCtrlClass";
  style_ = WS_CHILD;
  class_style_ = 0;
  const RECT& rect = layout_.default_rect;
  x_ = rect.left;
  y_ = rect.top;
  width_ = rect.right;
  height_ = rect.bottom;
  RecomputeVisibleCount();
}

// Swaps the measures only. The visible count still reflects the former layout until SetBounds or
// SetMaxItems recomputes it.
void StoryboardCtrl::SetLayout(bool show_tile) {
  show_tile_layout_ = show_tile;
  layout_ = LayoutFor(show_tile);
}

bool StoryboardCtrl::SetWindowRect(const RECT* rect) {
  if (rect == nullptr) return false;
  RECT rounded = *rect;
  // Rounds up to a multiple of four, 541 to 544. The result is also written into the caller's
  // rectangle, which therefore must not be a const object.
  rounded.right = (rounded.right + 3) / 4 * 4;
  const_cast<RECT*>(rect)->right = rounded.right;
  return WindowBase::SetWindowRect(&rounded);
}

void StoryboardCtrl::RecomputeVisibleCount() { visible_count_ = std::max(0, (width_ - layout_.gap) / layout_.pitch); }

bool StoryboardCtrl::SetBounds(const RECT* rect) {
  if (!SetWindowRect(rect)) return false;
  // The order matters: the slot count needs the new width, and the scroll range needs the slot
  // count.
  RecomputeVisibleCount();
  UpdateScrollRange();
  if (IWMX* display = host_->display(); display != nullptr) {
    // The lock ends with this block because Redraw takes the same lock again.
    std::lock_guard lock(host_->display_lock());
    display->UpdateWindowOrigin();
    display->UpdateClientRect();
  }
  PostScrolled();
  Redraw();
  return true;
}

bool StoryboardCtrl::SetMaxItems(int count) {
  StopSlotAnimation();
  max_items_ = count;
  while (count_ > std::max(count, 0)) RemoveItem(count_ - 1, false, false);
  ResetGap();
  // The width can shrink here but not grow: one item at pitch 66 and gap 2 limits it to 68.
  width_ = std::min(width_, layout_.pitch * std::max(count, 0) + layout_.gap);
  RecomputeVisibleCount();
  return true;
}

void StoryboardCtrl::NoteLastOffset() { last_offset_ = items_.empty() ? 0 : items_.back().current_offset.load(); }

void StoryboardCtrl::UpdateScrollRange() {
  if (max_items_ <= 1) {
    scroll_ = 0;
    first_visible_ = 0;
    return;
  }
  const int count = count_;
  const int last = count > 0 ? last_offset_.load() : 0;
  if (count < visible_count_) {
    max_scroll_ = 0;
    scroll_ = 0;
  } else {
    // Leaves room for one slot behind the last item, plus the last item's shift: 10 items, width
    // 544 and no shift give 102 * 11 - 544 + 5 = 583.
    max_scroll_ = last + layout_.pitch * (count + 1) - width_ + layout_.gap;
    if (scroll_ > max_scroll_) scroll_ = max_scroll_.load();
  }
  if (count > 0) {
    // An open gap lets the strip scroll below zero by as much as the last item is shifted.
    if (scroll_ < -last) scroll_ = -last;
    first_visible_ = (last / 2 + scroll_) / layout_.pitch;
  } else {
    if (scroll_ < 0) scroll_ = 0;
    first_visible_ = 0;
  }
}

POINT StoryboardCtrl::ToClient(const POINT& screen) {
  POINT point = screen;
  if (HWND window = host_->main_window(); window != nullptr) ScreenToClient(window, &point);
  return point;
}

// Returns 0 to count, where count means behind the last item. With offsets, the answer is the
// first item whose shifted slot end is not left of c. If item 2 is shifted by 102, c = 350 gives
// 350 - 102 = 248, within 306, so 2; plain division gives 3.
int StoryboardCtrl::IndexAtPoint(const POINT* point, bool use_offsets, bool screen) {
  if (point == nullptr) return 0;
  const POINT client = screen ? ToClient(*point) : *point;
  const int c = client.x + scroll_ - x_;
  const int count = count_;
  const int pitch = layout_.pitch;
  if (!use_offsets) return c < 0 ? 0 : std::min(c / pitch, count);
  // The scan starts cell_span to the left because a shifted item can cover points beyond its own
  // slot.
  const int q = std::max(c - layout_.cell_span, 0) / pitch;
  const int extra = (2 * layout_.cell_span) / pitch;
  int index = 0;
  for (auto it = items_.begin(); it != items_.end() && index <= q + extra; ++it, ++index) {
    if (index >= q && c - it->current_offset <= (index + 1) * pitch) return std::min(index, count);
  }
  return std::min(index, count);
}

// Keeps a margin of one slot on both sides: first visible 3 with 5 visible slots covers 2 to 9.
bool StoryboardCtrl::InRedrawRange(int index) const {
  return index >= first_visible_ - 1 && index <= first_visible_ + visible_count_ + 1;
}

void StoryboardCtrl::PostScrolled() {
  if (HWND window = host_->main_window(); window != nullptr)
    PostMessageA(window, WM_COMMAND, kStoryboardScrolledCommand, 0);
}

bool StoryboardCtrl::Redraw() {
  IWMX* display = host_->display();
  if (display == nullptr) return true;
  std::lock_guard lock(host_->display_lock());
  const RECT area{x_, y_, x_ + width_, y_ + height_};
  display->InvalidateRect(&area);
  display->InvalidateWindowRect(&area);
  // Read once so that both layers use the same value. Scroll 250 at pitch 102 gives the first
  // layer 102 - 46 = 56, which repeats with each slot, and the second -250.
  const int scroll = scroll_;
  const int pitch = layout_.pitch;
  display->SetLayerScroll(host_->Layer(show_tile_layout_ ? 3 : 6), pitch - (scroll % pitch), 0);
  display->SetLayerScroll(host_->Layer(show_tile_layout_ ? 4 : 7), -scroll, 0);
  display->Compose();
  display->Present();
  return true;
}

StoryboardCtrl::ItemList::iterator StoryboardCtrl::ItemIterator(int index) {
  if (index < 0 || index >= count_) return items_.end();
  auto it = items_.begin();
  std::advance(it, index);
  return it;
}

// Gives null outside the items; DragOver relies on this when its index equals count.
StoryboardItem* StoryboardCtrl::Item(int index) {
  auto it = ItemIterator(index);
  return it == items_.end() ? nullptr : &*it;
}

const StoryboardItem* StoryboardCtrl::ItemAt(int index) const {
  return const_cast<StoryboardCtrl*>(this)->Item(index);
}

std::vector<std::pair<int, int>> StoryboardCtrl::ItemOffsets() const {
  std::vector<std::pair<int, int>> offsets;
  for (const StoryboardItem& item : items_) offsets.emplace_back(item.target_offset.load(), item.current_offset.load());
  return offsets;
}

StoryboardCtrl* StoryboardCtrl::Other() { return show_tile_layout_ ? host_->storyboard() : host_->show_tile(); }

void StoryboardCtrl::SelectItem(int index) {
  if (index < 0 || index >= count_) return;
  // A play selects the item it waits on from the show-playing thread: the selection is made on
  // the user-interface thread, which owns the strip.
  if (GetCurrentThreadId() != ui_thread_) {
    // Without a window the request is dropped.
    if (HWND window = host_->main_window(); window != nullptr)
      PostMessageA(window, kMessageSelectStoryboardItem, WPARAM(index), 0);
    return;
  }
  Select(index, false, false, false);
}

// Marks the sprites under the display lock but composes and presents nothing; Redraw does that.
void StoryboardCtrl::InvalidateItemSprites(IWMX* display) {
  if (display == nullptr) return;
  std::lock_guard lock(host_->display_lock());
  for (StoryboardItem& item : items_) {
    if (item.audio_sprite != nullptr) display->InvalidateSprite(item.audio_sprite);
    if (item.picture_sprite != nullptr) display->InvalidateSprite(item.picture_sprite);
  }
}

}  // namespace tellarion::app
