#include "analysis/mode_ranking.h"

#include <cstdio>

namespace vireo {
namespace {

int Score(const ModeResult& record) {
  int score = 0;
  if (record.depth == 15) score += 1;
  if (record.depth == 16) score += 2;
  if (HasGoodRefresh(record)) score += 4;
  if (IsFast(record)) score += 8;
  if (IsAccelerated(record)) score += 16;
  return score;
}

std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

const char* RatingName(std::uint32_t rating) {
  static constexpr const char* kNames[] = {"UNDEFINED", "TOO_LOW", "LOW", "IDEAL", "HIGH", "TOO_HIGH", "INTERLACED"};
  return rating <= kRefreshInterlaced ? kNames[rating] : kNames[0];
}

}  // namespace

bool IsPresent(const ModeResult& record) { return (record.flags & kModePresent) != 0; }
bool IsAccelerated(const ModeResult& record) { return (record.flags & kModeAccelerated) != 0; }
bool IsFast(const ModeResult& record) { return (record.flags & kModeFast) != 0; }
bool HasGoodRefresh(const ModeResult& record) {
  return record.refreshRating >= kRefreshLow && record.refreshRating <= kRefreshHigh;
}
bool IsFullySupported(const ModeResult& record) {
  return IsPresent(record) && IsAccelerated(record) && IsFast(record) && HasGoodRefresh(record);
}

bool RankModes(ModeRecords& records) {
  int present = 0;
  for (auto& record : records) {
    record.rank = 0;
    if (IsPresent(record)) ++present;
  }
  if (present == 0) return false;
  ModeResult& eight = records[0];
  ModeResult* highColour = nullptr;
  if (IsPresent(records[1]) && IsPresent(records[2])) {
    // The weaker high-colour depth takes the last rank; the other competes with 8 bits.
    const bool fifteenWeaker = Score(records[1]) < Score(records[2]);
    (fifteenWeaker ? records[1] : records[2]).rank = static_cast<std::uint32_t>(present);
    highColour = fifteenWeaker ? &records[2] : &records[1];
  } else if (IsPresent(records[1])) {
    highColour = &records[1];
  } else if (IsPresent(records[2])) {
    highColour = &records[2];
  }
  if (highColour == nullptr) {
    eight.rank = 1;
    return true;
  }
  if (!IsPresent(eight)) {
    highColour->rank = 1;
    return true;
  }
  eight.rank = 1;
  highColour->rank = 2;
  const bool neitherAccelerated = !IsAccelerated(eight) && !IsAccelerated(*highColour);
  const bool bothAcceleratedNeitherFast =
      IsAccelerated(eight) && IsAccelerated(*highColour) && !IsFast(eight) && !IsFast(*highColour);
  if (Score(eight) < Score(*highColour) && !neitherAccelerated && !bothAcceleratedNeitherFast) {
    eight.rank = 2;
    highColour->rank = 1;
  }
  return true;
}

std::string DepthSupportLine(int depth, const ModeResult& record) {
  std::string line = Format("mode_640x480x%02d =", depth);
  if (!IsPresent(record)) return line + " NOT_SUPPORTED\n";
  const double measured = record.measuredRefresh;
  const int reported = static_cast<int>(record.refreshHz);
  const int rank = static_cast<int>(record.rank);
  if (IsFullySupported(record)) return line + Format(" FULLY_SUPPORTED @ %7.3f Hz (%d Hz), ranked %d\n", measured, reported, rank);
  line += Format(" ALLOWED         @ %7.3f Hz (%d Hz), ranked %d, but", measured, reported, rank);
  if (!IsAccelerated(record)) line += " EMULATED!";
  if (!IsFast(record)) line += " SLOW!";
  if (record.refreshRating == kRefreshInterlaced) {
    line += " INTERLACED?";
  } else if (!HasGoodRefresh(record)) {
    line += " BAD_REFRESH!";
  }
  return line + "\n";
}

std::string RankReport(const ModeRecords& records, std::uint32_t rank) {
  for (const auto& record : records) {
    if (!IsPresent(record) || record.rank != rank) continue;
    std::string text = Format("\n[Mode_Rank_%d:]\n", static_cast<int>(rank));
    text += Format("   Display_Mode   = 640x480x%02d @ %7.3f Hz (%d Hz)\n", record.depth, record.measuredRefresh,
                   static_cast<int>(record.refreshHz));
    text += std::string("   Refresh_Rating = ") + RatingName(record.refreshRating) + "\n";
    text += Format("   Synced_Flip    = %s\n", (record.flags & kModeSyncedFlip) ? "YES" : "NO");
    if (IsAccelerated(record)) {
      text += "   Acceleration   = ON\n";
    } else {
      text += "\n   Acceleration   = OFF\n";
      if (record.bufferFlags & kBufferHardwareEmulated) text += "      HARDWARE_SUPPORT_FAILURE\n";
      if (record.bufferFlags & kBufferVideoAllocFailed) text += "      VID_BUFFER_ALLOC_FAILURE\n";
    }
    if (IsFast(record)) {
      text += "   Speed_Result   = FAST\n";
    } else {
      text += "\n   Speed_Result   = SLOW\n";
      static constexpr const char* kSlowNames[] = {"BLIT_IMAGE_SLOW",     "BLIT_COLOR_SLOW",     "CPU_MOVE_LONG_SLOW",
                                                   "CPU_MOVE_WORD_SLOW",  "CPU_MOVE_BYTE_SLOW",  "CPU_STORE_LONG_SLOW",
                                                   "CPU_STORE_WORD_SLOW", "CPU_STORE_BYTE_SLOW"};
      for (unsigned bit = 0; bit < 8; ++bit) {
        if (record.slowFlags & (1u << bit)) text += std::string("      ") + kSlowNames[bit] + "\n";
      }
    }
    return text;
  }
  return {};
}

std::string FailureSummary(const ModeRecords& records) {
  std::uint32_t failures = records[0].failures;
  bool highColourOnly = false;
  if (failures == 0) {
    failures = records[1].failures | records[2].failures;
    highColourOnly = failures != 0;
  }
  if (failures == 0) return "Error: No display modes were analyzed!\n";
  std::string text = highColourOnly ? "Only High Color modes were analyzed!\n" : "";
  text += "\n[Display Mode Failures:]\n";
  for (std::uint32_t bit = 0x1; bit <= 0x10000; bit <<= 1) {
    if ((failures & bit) == 0) continue;
    const auto name = ModeFailureName(bit);
    if (!name.empty()) text += "   " + std::string(name) + "\n";
  }
  return text + "\n";
}

std::string ModesList(const ModeRecords& records, bool fullySupportedOnly) {
  std::string list;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const bool counts = fullySupportedOnly ? IsFullySupported(records[i]) : IsPresent(records[i]);
    if (counts) list += std::to_string(kAnalysedDepths[i]) + "-";
  }
  if (list.empty()) return "NONE";
  list.pop_back();
  return list;
}

}  // namespace vireo

namespace vireo {

std::string SystemMemoryReport(int counter, const MemoryFigures& memory) {
  constexpr double kMb = 1048576.0;
  const auto line = [](const char* label, double part, double total) {
    return Format("   %s = %11.6f of %7.2f Mb = %6.2f%%\n", label, part / kMb, total / kMb,
                  total > 0 ? part * 100.0 / total : 0.0);
  };
  const bool pageFile = memory.pageFileTotal > 0;
  const double total = memory.physicalTotal + memory.pageFileTotal;
  const double physicalUsed = memory.physicalTotal - memory.physicalAvailable;
  const double pageUsed = memory.pageFileTotal - memory.pageFileAvailable;
  std::string text = Format("\n[System_Memory_%05d:]\n", counter);
  text += line("Physical_Used     ", physicalUsed, memory.physicalTotal);
  if (pageFile) text += line("PageFile_Used     ", pageUsed, memory.pageFileTotal);
  text += line("Combined_Used     ", physicalUsed + pageUsed, total) + "\n";
  text += line("Physical_Available", memory.physicalAvailable, memory.physicalTotal);
  if (pageFile) text += line("PageFile_Available", memory.pageFileAvailable, memory.pageFileTotal);
  text += line("Combined_Available", memory.physicalAvailable + memory.pageFileAvailable, total) + "\n";
  return text;
}

}  // namespace vireo
