#include "analysis/mode_rules.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace vireo {
namespace {

// Column of the decision tables for a kept record: 0 for a rating of 0, else two columns per
// rating, fast before slow.
int RecordColumn(const ModeResult& record) {
  if (record.refreshRating == kRefreshUndefined || record.refreshRating > kRefreshInterlaced) return 0;
  return static_cast<int>(record.refreshRating - 1) * 2 + ((record.flags & kModeFast) ? 1 : 2);
}

bool IsFast(const ModeResult& record) { return (record.flags & kModeFast) != 0; }

constexpr std::array<std::array<std::uint8_t, 13>, 6> kAnalyseFurther{{
    {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1},
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
}};

enum Verdict : std::uint8_t { kReject = 0, kAccept = 1, kCloserTo60 = 2, kLowerRate = 3 };

// Rows: the measured mode's rating and speed (1 fast, 1 slow, 2 fast ... 6 slow).
constexpr std::array<std::array<std::uint8_t, 13>, 12> kReplaceRecord{{
    {1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    {1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    {1, 1, 0, 2, 1, 0, 1, 2, 1, 1, 1, 1, 1},
    {1, 1, 1, 0, 3, 0, 1, 0, 1, 0, 1, 1, 1},
    {1, 1, 0, 1, 0, 2, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 0, 0, 0, 3, 0, 1, 0, 1, 1, 1},
    {1, 1, 0, 2, 0, 0, 0, 2, 1, 1, 1, 1, 1},
    {1, 1, 1, 0, 0, 0, 0, 0, 3, 0, 1, 1, 1},
    {1, 1, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 1},
    {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 3, 1, 1},
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1},
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3},
}};

const char* SpeedWord(bool fast) { return fast ? "Fast" : "Slow"; }

std::string Rejection(const char* because, const ModeResult& record, const ModeCandidate& mode) {
  char line[256];
  std::snprintf(line, sizeof line, "MODE_RESULT = REJECTED ;--- Because previous %.3fHz %s mode %s this %.3fHz %s mode\n",
                record.measuredRefresh, SpeedWord(IsFast(record)), because, mode.measuredHz, SpeedWord(mode.fast));
  return line;
}

}  // namespace

std::uint32_t RateRefresh(double measuredHz, std::uint32_t reportedHz, double maxAllowedRefresh) {
  if (reportedHz != 0 && measuredHz / reportedHz > 1.75) return kRefreshInterlaced;
  if (measuredHz < 45.0) return kRefreshTooLow;
  if (measuredHz < 58.0) return kRefreshLow;
  if (measuredHz <= 62.0) return kRefreshIdeal;
  return measuredHz > maxAllowedRefresh ? kRefreshTooHigh : kRefreshHigh;
}

double MaxAllowedRefresh(double moveRate32) {
  if (moveRate32 <= 6.5) return 61.0;
  if (moveRate32 >= 30.0) return 90.0;
  return 61.0 + (moveRate32 - 6.5) * 29.0 / 23.5;
}

bool WorthAnalysing(std::uint32_t rating, const ModeResult& record) {
  if ((record.flags & kModePresent) == 0) return true;
  if (rating < kRefreshTooLow || rating > kRefreshInterlaced) return true;
  return kAnalyseFurther[rating - 1][static_cast<std::size_t>(RecordColumn(record))] != 0;
}

ModeDecision DecideAgainstRecord(const ModeCandidate& mode, const ModeResult& record) {
  const bool present = (record.flags & kModePresent) != 0;
  if (!present || mode.rating < kRefreshTooLow || mode.rating > kRefreshInterlaced) return {true, {}};
  const std::size_t row = (mode.rating - 1) * 2 + (mode.fast ? 0 : 1);
  const auto verdict = kReplaceRecord[row][static_cast<std::size_t>(RecordColumn(record))];
  if (verdict == kReject) return {false, Rejection("is always better than", record, mode)};
  if (verdict == kAccept) return {true, {}};
  if (std::fabs(mode.measuredHz - record.measuredRefresh) < 2.0) {
    // Within 2 Hz the two are the same mode; prefer the one DirectDraw names by its rate.
    if (record.refreshHz == 0) return {true, {}};
    if (mode.reportedHz == 0) {
      char line[160];
      std::snprintf(line, sizeof line,
                    "MODE_RESULT = REJECTED ;--- Because the previous %dHz mode is more desirable since DirectX "
                    "refers to this mode as 0Hz\n",
                    static_cast<int>(record.refreshHz));
      return {false, line};
    }
  }
  if (verdict == kCloserTo60) {
    if (std::fabs(mode.measuredHz - 60.0) < std::fabs(record.measuredRefresh - 60.0)) return {true, {}};
    return {false, Rejection("is closer to 60Hz than", record, mode)};
  }
  if (mode.measuredHz < record.measuredRefresh) return {true, {}};
  return {false, Rejection("is lower refresh rate than", record, mode)};
}

}  // namespace vireo
