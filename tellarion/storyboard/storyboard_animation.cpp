// The strip's two animators. The slot animator slides item sprites sideways, 67% of the
// remaining distance a frame (at least a pixel), to open or close a gap. The scroll animator
// moves the scroll offset in decelerating, accelerating or constant steps. Either runs on a
// thread of its own when its caller asks for one. Either stops when asked: the stopping side sets
// a request and polls the running flag 25 times 10 ms apart before giving up. Whatever changes
// the item list or the offsets' targets stops a slot animation first, so that its thread only
// ever walks a list that stands still.
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "storyboard/storyboard_ctrl.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"
#include "zxr/iwmx.h"

namespace tellarion::app {

namespace {

constexpr int kStopPolls = 25;
constexpr DWORD kStopPollMs = 10;

}  // namespace

int SlotStep(int distance) {
  constexpr double kEasing = 0.67;
  int step = static_cast<int>(distance * kEasing);
  if (step == 0) step = distance > 0 ? 1 : -1;
  if (std::abs(step) > std::abs(distance)) step = distance;
  return step;
}

void StoryboardCtrl::SetScrollAnimating(bool on) {
  if (on)
    ++scroll_animating_;
  else if (scroll_animating_ > 0)
    --scroll_animating_;
}

void StoryboardCtrl::SetScrollParameters(double growth, double start_speed, double cap) {
  growth_ = growth;
  start_speed_ = start_speed;
  cap_ = cap;
}

bool StoryboardCtrl::StopSlotAnimation() {
  for (int poll = 0; poll < kStopPolls && IsSlotAnimating(); ++poll) {
    stop_slots_ = true;
    Sleep(kStopPollMs);
  }
  if (IsSlotAnimating()) return false;
  // The thread has finished its last frame: it is gone before anything changes the list.
  WaitForSlots();
  return true;
}

bool StoryboardCtrl::StopScrollAnimation() {
  for (int poll = 0; poll < kStopPolls && IsScrollAnimating(); ++poll) {
    stop_scroll_ = true;
    Sleep(kStopPollMs);
  }
  return !IsScrollAnimating();
}

void StoryboardCtrl::WaitForSlots() { norv::join_thread(slot_thread_); }

void StoryboardCtrl::WaitForScroll() { norv::join_thread(scroll_thread_); }

void StoryboardCtrl::MoveItemSprites(StoryboardItem& item, int step) {
  IWMX* display = host_->display();
  if (display == nullptr || step == 0) return;
  std::lock_guard lock(host_->display_lock());
  for (WmxSprite* sprite : {item.picture_sprite, item.audio_sprite}) {
    if (sprite == nullptr) continue;
    WmxSpriteInfoEx info{};
    if (FAILED(display->GetSpriteInfoEx(sprite, &info))) continue;
    display->SetSpritePosition(sprite, info.left + step, info.top);
    display->InvalidateSprite(sprite);
  }
}

// Marked running before a thread starts, so that a stop asked at once is not missed.
void StoryboardCtrl::BeginSlotAnimation() {
  SetBusy(true);
  stop_slots_ = false;
  SetSlotAnimating(true);
}

void StoryboardCtrl::SlotAnimation() {
  BeginSlotAnimation();
  SlotAnimationThread();
}

DWORD WINAPI StoryboardCtrl::SlotThreadStart(LPVOID self) {
  static_cast<StoryboardCtrl*>(self)->SlotAnimationThread();
  return 0;
}

void StoryboardCtrl::SlotAnimationThread() {
  const int kind = animation_kind_;
  const int first = animation_first_;
  const int end = animation_end_;
  const int pitch = layout_.pitch;
  bool unaligned = false;
  bool moved = false;
  auto range_begin = [&] {
    auto it = items_.begin();
    for (int i = 0; i < first && it != items_.end(); ++i) ++it;
    return it;
  };
  do {
    moved = false;
    int last_step = 0;
    bool walked = false;
    int last_before = 0;
    int index = first;
    for (auto it = range_begin(); it != items_.end() && index < end && !stop_slots_; ++it, ++index) {
      StoryboardItem& item = *it;
      if (item.target_offset % pitch != 0) unaligned = true;
      walked = true;
      last_before = item.current_offset;
      if (item.current_offset == item.target_offset) continue;
      const int step = SlotStep(item.target_offset - item.current_offset);
      if (item.picture_sprite == nullptr && item.audio_sprite == nullptr) continue;
      moved = true;
      item.current_offset += step;
      last_step = step;
      MoveItemSprites(item, step);
      if (frame_observer_) frame_observer_(index, step);
    }
    if (stop_slots_) {
      index = first;
      for (auto it = range_begin(); it != items_.end() && index < end; ++it, ++index) {
        StoryboardItem& item = *it;
        if (item.target_offset % pitch != 0) unaligned = true;
        if (item.picture_sprite == nullptr && item.audio_sprite == nullptr) continue;
        const int rest = item.target_offset - item.current_offset;
        item.current_offset = item.target_offset.load();
        MoveItemSprites(item, rest);
      }
    }
    if (gap_opening_ || gap_closing_) {
      if (kind == kFollowHalf) scroll_ += last_step / 2;
      if (kind == kFollowFull) scroll_ += last_step;
    }
    if (walked && scroll_ < -last_before) scroll_ = -last_before;
    if (scroll_ > max_scroll_) scroll_ = max_scroll_.load();
    NoteLastOffset();
    {
      std::lock_guard lock(host_->display_lock());
      host_->InvalidateBackdrop(show_tile_layout_);
    }
    Redraw();
    Sleep(kSlotFrameMs);
  } while (moved);
  // A motion stopped half way leaves the items at their targets: the scroll offset is kept in the
  // range they give, as a motion that ran to its end leaves it.
  if (scroll_ < -last_offset_) scroll_ = -last_offset_.load();
  if (scroll_ > max_scroll_) scroll_ = max_scroll_.load();
  gap_state_ = gap_closing_ ? kGapClosed : unaligned ? kGapHalf : kGapWhole;
  gap_opening_ = false;
  gap_closing_ = false;
  SetBusy(false);
  SetSlotAnimating(false);
}

bool StoryboardCtrl::AnimateSlots(bool on_thread) {
  StopScrollAnimation();
  StopSlotAnimation();
  BeginSlotAnimation();
  if (on_thread && !slot_synchronous_) {
    slot_thread_.reset(CreateThread(nullptr, 0, &StoryboardCtrl::SlotThreadStart, this, 0, nullptr));
    if (slot_thread_.valid()) return true;
  }
  SlotAnimationThread();
  return true;
}

bool StoryboardCtrl::OpenGapFrom(int index, bool animate, bool on_thread, bool half) {
  // A gap still opening is open once its animation has stopped.
  StopSlotAnimation();
  if (IsGapOpen()) return false;
  const int count = count_;
  if (index >= count) {
    gap_state_ = kGapWhole;
    gap_index_ = count;
    gap_opening_ = gap_closing_ = false;
    return true;
  }
  index = std::max(index, 0);
  const int pitch = layout_.pitch;
  int i = 0;
  for (StoryboardItem& item : items_) {
    if (i >= index) item.target_offset = i == index && half ? pitch / 2 : pitch;
    ++i;
  }
  gap_index_ = index;
  animation_first_ = index;
  animation_end_ = count;
  if (animate) {
    gap_opening_ = true;
    return AnimateSlots(on_thread);
  }
  for (auto it = std::next(items_.begin(), index); it != items_.end(); ++it)
    it->current_offset = it->target_offset.load();
  // The items already stand there: the gap is open.
  gap_state_ = half ? kGapHalf : kGapWhole;
  NoteLastOffset();
  return true;
}

bool StoryboardCtrl::CloseGap(bool on_thread) {
  StopSlotAnimation();
  if (!IsGapOpen()) return false;
  if (gap_index_ >= count_) {
    // Nothing stands displaced: a gap after the last item closes without motion.
    gap_state_ = kGapClosed;
    return false;
  }
  int i = 0;
  for (StoryboardItem& item : items_)
    if (i++ >= gap_index_) item.target_offset = 0;
  animation_first_ = gap_index_;
  animation_end_ = count_.load();
  gap_closing_ = true;
  return AnimateSlots(on_thread);
}

bool StoryboardCtrl::OpenGapAt(int index) {
  StopSlotAnimation();
  index = std::clamp(index, 0, int(count_));
  gap_state_ = kGapWhole;
  int i = 0;
  for (StoryboardItem& item : items_)
    if (i++ >= index) item.current_offset = layout_.pitch;
  drag_index_ = gap_index_ = index;
  NoteLastOffset();
  return true;
}

DWORD WINAPI StoryboardCtrl::ScrollThreadStart(LPVOID self) {
  static_cast<StoryboardCtrl*>(self)->ScrollAnimation();
  return 0;
}

void StoryboardCtrl::ScrollAnimation() {
  const int pitch = layout_.pitch;
  const int distance = scroll_distance_;
  int moved = 0;
  const double growth = growth_;
  int step = growth < 1.0 ? distance : static_cast<int>(pitch * start_speed_);
  auto short_of = [&] { return distance > 0 ? moved < distance : distance < 0 ? moved > distance : false; };
  while (short_of()) {
    const double g = growth_;
    step = static_cast<int>(step * g);
    const double cap = pitch * cap_;
    if (std::fabs(cap) < std::abs(step)) step = step - static_cast<int>(step - cap) / 2;
    if (step == 0) step = distance > 0 ? 1 : -1;
    if ((distance > 0 && moved + step > distance) || (distance < 0 && moved + step < distance))
      step = distance - moved;
    moved += step;
    scroll_ += step;
    UpdateScrollRange();
    PostScrolled();
    Redraw();
    if (stop_scroll_) break;
    if (scroll_ <= 0) {
      scroll_ = 0;
      break;
    }
    if (scroll_ >= max_scroll_) {
      scroll_ = max_scroll_.load();
      break;
    }
    Sleep(kScrollFrameMs);
  }
  growth_ = saved_growth_;
  start_speed_ = saved_start_speed_;
  cap_ = default_cap_;
  SetBusy(false);
  SetScrollAnimating(false);
}

void StoryboardCtrl::RunScrollAnimation(bool on_thread) {
  SetBusy(true);
  SetScrollAnimating(true);
  if (on_thread && !scroll_synchronous_) {
    WaitForScroll();
    scroll_thread_.reset(CreateThread(nullptr, 0, &StoryboardCtrl::ScrollThreadStart, this, 0, nullptr));
    if (scroll_thread_.valid()) return;
  }
  ScrollAnimation();
}

bool StoryboardCtrl::AnimateScroll(bool on_thread) {
  StopScrollAnimation();
  stop_scroll_ = false;
  RunScrollAnimation(on_thread);
  return true;
}

bool StoryboardCtrl::ScrollIntoView(int index, bool on_thread) {
  // The distance is measured from an offset that stands still.
  StopScrollAnimation();
  index = std::clamp(index, 0, int(count_));
  const int pitch = layout_.pitch;
  const int first = first_visible_;
  const int scroll = scroll_;
  int distance = 0;
  if (index < first || (index == first && scroll % pitch != 0)) {
    distance = pitch * index - scroll;
  } else if (index < first + visible_count_) {
    return true;
  } else {
    distance = (index - visible_count_ + 1) * pitch - scroll;
  }
  scroll_distance_ = distance;
  AnimateScroll(on_thread);
  return true;
}

bool StoryboardCtrl::StartAutoScroll(double start_speed, double growth, bool on_thread) {
  const double cap = growth != 1.0 ? 1e100 : start_speed;
  if (IsSlotAnimating()) StopSlotAnimation();
  if (IsBusy() || IsScrollAnimating()) {
    growth_ = growth;
    cap_ = cap;
    return true;
  }
  SetBusy(true);
  stop_scroll_ = false;
  saved_growth_ = 0.5;
  saved_start_speed_ = 0.1;
  growth_ = growth;
  start_speed_ = start_speed;
  cap_ = cap;
  scroll_distance_ = start_speed < 0.0 ? -scroll_ : max_scroll_ - scroll_;
  const bool synchronous = scroll_synchronous_;
  scroll_synchronous_ = false;
  AnimateScroll(on_thread);
  scroll_synchronous_ = synchronous;
  return false;
}

}  // namespace tellarion::app
