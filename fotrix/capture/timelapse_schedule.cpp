/*
 * Keeps the next due time as seconds of a day plus the day from which it counts, and compares both
 * with the clock on each poll. The setters only record values; `ComputeNext` derives the next time
 * from them, and `Tick` moves it on when a picture is due. The changed mark stays set until one of
 * these two stores a next time, which is how a resume learns that settings differ.
 */
#include "capture/timelapse_schedule.h"

#include <algorithm>
#include <limits>

namespace fotrix {
namespace {

// A time of day moved on by `step`: past midnight it is reduced by one day and belongs to tomorrow.
std::int64_t AddStep(std::int64_t time, std::int64_t step, bool* tomorrow) {
  std::int64_t result = time + step;
  *tomorrow = result >= kSecondsPerDay;
  if (*tomorrow) result -= kSecondsPerDay;
  return result;
}

}  // namespace

TimelapseSchedule::TimelapseSchedule(Clock clock) : clock_(std::move(clock)) {}

void TimelapseSchedule::SetInterval(std::uint32_t count) {
  changed_ = changed_ || count != interval_;
  interval_ = count;
}

void TimelapseSchedule::SetUnit(std::uint32_t seconds) {
  changed_ = changed_ || seconds != unit_;
  unit_ = seconds;
}

void TimelapseSchedule::SetDays(std::uint32_t mask) {
  changed_ = changed_ || mask != day_mask_;
  day_mask_ = mask;
}

int TimelapseSchedule::SetActive(bool active, std::int32_t) {
  active_ = active;
  return 0;
}

void TimelapseSchedule::SetNext(std::int64_t time, bool tomorrow, const LocalDayTime& today) {
  // The product of two 32-bit settings can exceed 32 bits, so the time is limited before it is
  // narrowed.
  next_ = std::int32_t(std::clamp<std::int64_t>(time, std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::int32_t>::max()));
  next_day_ = today.day + (tomorrow ? 1 : 0);
}

std::int32_t TimelapseSchedule::ComputeNext(std::string* text) {
  const LocalDayTime today = clock_();
  now_ = today.seconds;
  bool tomorrow = false;
  std::int64_t next = AddStep(now_, Step(), &tomorrow);
  if (daily_period_) {
    // With the period 28800..64800 and a step of 300, 64700 gives 65000, past the stop, so the
    // next time is 28800 tomorrow; at 20000 it is 28800 today.
    if (next < start_ || next > stop_) {
      next = start_;
      tomorrow = now_ >= start_;
    }
  } else if (!DayAllowed(today.weekday)) {
    // Time 0 of a day that is not allowed makes the first poll on the next allowed day due.
    next = 0;
    tomorrow = false;
  }
  SetNext(next, tomorrow, today);
  changed_ = false;
  if (text != nullptr) *text = FormatTime(next_);
  return next_;
}

bool TimelapseSchedule::NeedsReschedule() {
  const LocalDayTime today = clock_();
  now_ = today.seconds;
  if (changed_ || next_ < now_) return true;
  if (daily_period_) return next_ != start_ && (now_ < start_ || !DayAllowed(today.weekday));
  return !DayAllowed(today.weekday) && next_ != 0;
}

bool TimelapseSchedule::Tick(std::string* now_text, std::string* next_text) {
  if (!active_) return false;
  const LocalDayTime today = clock_();
  now_ = today.seconds;
  bool due = false;
  const bool in_period = !daily_period_ || (start_ <= now_ && now_ <= stop_);
  if (DayAllowed(today.weekday) && in_period && today.day >= next_day_ && next_ <= now_) {
    due = true;
    bool tomorrow = false;
    // Stepping from the due time keeps late polls from adding up: due at 36000 and polled at
    // 36002, the next is 36300 with a step of 300.
    std::int64_t next = AddStep(next_, Step(), &tomorrow);
    // Behind by more than one interval (the day was not allowed, or polls were missed): the
    // pictures missed are not all taken at once, the next one follows one interval from now.
    if (!tomorrow && next <= now_) next = AddStep(now_, Step(), &tomorrow);
    SetNext(next, tomorrow, today);
    changed_ = false;
  }
  // This runs on polls without a picture too, so a next time left outside the period, or a day
  // past its stop, moves to the start time.
  if (daily_period_ && !(start_ <= next_ && next_ <= stop_ && now_ <= stop_)) {
    SetNext(start_, now_ >= start_, today);
    changed_ = false;
  }
  if (next_text != nullptr) *next_text = FormatTime(next_);
  if (now_text != nullptr) *now_text = FormatTime(now_);
  return due;
}

}  // namespace fotrix
