#pragma once
// The saved display-mode analysis, "vireoState.dat" in the log folder: the three mode records
// and the header, then the identifier of the machine start it was measured in and the processor
// clock measured in that start (files written before the clock was kept end after the machine
// start; their clock is measured again and the file saved with it). The file stands
// for one start of the machine only: it is scheduled for deletion at the next restart, and a
// file from another start of the host (which applies no restart-time work) or from another
// system is refused and removed.

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>

#include "base/sysinfo.h"
#include "base/vireo_state.h"
#include "norv/boot_id.h"

namespace vireo {

static_assert(std::endian::native == std::endian::little, "the saved analysis is stored as it lies in memory");

struct SavedAnalysisFile {
  std::array<ModeResult, 3> modes;  // 8, 15 and 16 bits
  SavedAnalysisHeader header;
  norv::BootIdentifier boot;        // the machine start the analysis belongs to
  double cpuClock;                  // cycles per second; 0 when not kept
};
static_assert(offsetof(SavedAnalysisFile, header) == 648);
static_assert(offsetof(SavedAnalysisFile, boot) == 664);
static_assert(offsetof(SavedAnalysisFile, cpuClock) == 680);
static_assert(sizeof(SavedAnalysisFile) == 688);

inline constexpr std::size_t kSavedAnalysisFileSize = sizeof(SavedAnalysisFile);
// The layout before the clock was kept.
inline constexpr std::size_t kSavedAnalysisWithoutClockSize = offsetof(SavedAnalysisFile, cpuClock);

// The system and the machine start the engine runs in.
struct MachineIdentity {
  SystemIdentity system;
  norv::BootIdentifier boot{};
};

// The running machine's identity; the operating-system check runs with printing off. False when
// the check fails or the machine start cannot be told.
bool CurrentMachineIdentity(MachineIdentity& identity);

// The file's bytes to its contents: exactly 688 bytes (or 680 without the clock, which is then
// 0), each record's size word 216, the clock 0 or a positive finite number.
bool ParseSavedAnalysis(std::span<const std::uint8_t> bytes, SavedAnalysisFile& contents);

// "vireoState.dat" in the log folder.
std::string SavedAnalysisPath();

// Saves the process's mode records, header and processor clock (KnownCpuClock), stamped with the
// running machine start, through a temporary file renamed over the old one, and schedules its
// deletion at the next restart.
// False (and nothing left behind) on any failure.
bool WriteSavedAnalysis();
bool WriteSavedAnalysisTo(const std::string& path, const MachineIdentity& running);

// Loads the saved records into the process's records, keeps its processor clock (KeepCpuClock)
// and sets the loaded flag. On any failure, or when the file comes from another system or
// machine start, the records and header are cleared and the read fails; a file from another
// machine start is deleted.
bool ReadSavedAnalysis();
bool ReadSavedAnalysisFrom(const std::string& path, const MachineIdentity& running);

}  // namespace vireo
