#pragma once
// Ranking of the three analysed depths and the report lines that tell the log what was found.

#include <array>
#include <cstdint>
#include <string>

#include "vireo/mode_result.h"

namespace vireo {

// Records in depth order: 8, 15 and 16 bits.
using ModeRecords = std::array<ModeResult, 3>;
inline constexpr std::array<int, 3> kAnalysedDepths{8, 15, 16};

bool IsPresent(const ModeResult& record);
bool IsAccelerated(const ModeResult& record);
bool IsFast(const ModeResult& record);
bool HasGoodRefresh(const ModeResult& record);  // rated low, ideal or high
// Accelerated, fast and well rated: what the log calls fully supported.
bool IsFullySupported(const ModeResult& record);

// Marks ranks 1 and 2 among the present records (clearing the others); false when none is present.
bool RankModes(ModeRecords& records);

// "mode_640x480x16 = FULLY_SUPPORTED @ ..." for the record of `depth`.
std::string DepthSupportLine(int depth, const ModeResult& record);
// The "[Mode_Rank_n:]" block of the record holding rank n; empty when no record holds it.
std::string RankReport(const ModeRecords& records, std::uint32_t rank);
// Why no mode is usable, from the failures the records collected.
std::string FailureSummary(const ModeRecords& records);
// "8-15-16" style lists of the fully supported (or of all present) depths, "NONE" when empty.
std::string ModesList(const ModeRecords& records, bool fullySupportedOnly);

}  // namespace vireo

namespace vireo {

// Memory sizes in bytes for the system memory report.
struct MemoryFigures {
  double physicalTotal = 0, physicalAvailable = 0;
  double pageFileTotal = 0, pageFileAvailable = 0;  // 0 total: no page file
};
// "[System_Memory_nnnnn:]" with used and available memory; `counter` numbers the reports.
std::string SystemMemoryReport(int counter, const MemoryFigures& memory);

}  // namespace vireo
