// When the pictures of a time-lapse are due: every interval x unit seconds, optionally only on
// chosen weekdays and only between a daily start and stop time. The control's poll timer asks
// `Tick` whether a picture is due now.
//
// A next time that falls after midnight (or a start time that has already passed today) is
// tomorrow's: it is not due before the day has changed, so a schedule running across midnight
// or past its daily stop takes one picture per interval rather than one per poll. For the same
// reason a schedule that has fallen behind moves on from now, not from its stale next time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "capture/time_of_day.h"

namespace fotrix {

class TimelapseSchedule {
 public:
  using Clock = std::function<LocalDayTime()>;

  static constexpr std::uint32_t kEveryDay = 127;

  explicit TimelapseSchedule(Clock clock = CurrentDayTime);
  virtual ~TimelapseSchedule() = default;

  // Each marks the schedule changed when the value really changes.
  void SetInterval(std::uint32_t count);
  void SetUnit(std::uint32_t seconds);
  void SetDays(std::uint32_t mask);  // bit 0 Sunday .. bit 6 Saturday
  // Written by their owners as they are; they do not mark the schedule changed.
  void SetDailyPeriod(bool on) { daily_period_ = on; }
  void SetStart(std::int32_t seconds) { start_ = seconds; }
  void SetStop(std::int32_t seconds) { stop_ = seconds; }
  // The second value is accepted and ignored. Always 0.
  int SetActive(bool active, std::int32_t unused = 0);

  std::uint32_t interval() const { return interval_; }
  std::uint32_t unit() const { return unit_; }
  std::uint32_t days() const { return day_mask_; }
  bool daily_period() const { return daily_period_; }
  std::int32_t start() const { return start_; }
  std::int32_t stop() const { return stop_; }
  bool active() const { return active_; }
  bool changed() const { return changed_; }
  std::int32_t next() const { return next_; }
  std::int32_t now() const { return now_; }

  // The time of the next picture from now; `text`, when given, receives it formatted.
  std::int32_t ComputeNext(std::string* text = nullptr);
  // Whether the next time must be computed again before a paused time-lapse resumes.
  bool NeedsReschedule();
  // One poll: whether a picture is due now (and, when it is, the next time moves on). The texts,
  // when given, receive the current and the next time.
  bool Tick(std::string* now_text = nullptr, std::string* next_text = nullptr);

 private:
  bool DayAllowed(int weekday) const { return weekday >= 0 && weekday < 7 && (day_mask_ >> weekday) & 1u; }
  std::int64_t Step() const { return std::int64_t(interval_) * std::int64_t(unit_); }
  // Stores `time` (already reduced once past midnight when `tomorrow`) as the next time.
  void SetNext(std::int64_t time, bool tomorrow, const LocalDayTime& today);

  Clock clock_;
  std::uint32_t interval_ = 5;
  std::uint32_t unit_ = 60;
  bool active_ = false;
  bool changed_ = false;
  bool daily_period_ = false;
  std::uint32_t day_mask_ = kEveryDay;
  std::int32_t start_ = 28800;
  std::int32_t stop_ = 64800;
  std::int32_t next_ = 0;
  std::int32_t now_ = 0;
  // The day from which `next_` is due.
  std::int64_t next_day_ = 0;
};

}  // namespace fotrix
