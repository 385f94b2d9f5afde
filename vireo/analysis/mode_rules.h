#pragma once
// The rules by which the display-mode analysis rates a mode's refresh, bounds the refresh it will
// accept, decides whether a mode is worth measuring and whether its result replaces the record
// already kept for its depth.

#include <cstdint>
#include <string>

#include "vireo/mode_result.h"

namespace vireo {

// Measured and enumerated refresh in Hz to a RefreshRating; above 62 Hz a rate beyond
// `maxAllowedRefresh` counts as too high.
std::uint32_t RateRefresh(double measuredHz, std::uint32_t reportedHz, double maxAllowedRefresh);

// The highest refresh worth playing at, from the first 32-bit move rate into video memory in MB/s:
// a slow bus cannot keep up with fast fields.
double MaxAllowedRefresh(double moveRate32);

// What a just-measured mode is judged by: its rating, speed and rates.
struct ModeCandidate {
  std::uint32_t rating = kRefreshUndefined;
  bool fast = false;
  std::uint32_t reportedHz = 0;
  double measuredHz = 0.0;
};

// Whether a mode rated `rating` can still beat the depth's record, before its buffers and speed
// are measured.
bool WorthAnalysing(std::uint32_t rating, const ModeResult& record);

struct ModeDecision {
  bool accept = false;
  std::string rejection;  // the "MODE_RESULT = REJECTED ..." line when not accepted
};

// Whether the measured mode replaces the depth's record (an absent record is always replaced).
ModeDecision DecideAgainstRecord(const ModeCandidate& mode, const ModeResult& record);

}  // namespace vireo
