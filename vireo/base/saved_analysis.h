#pragma once
// The saved display-mode analysis, "vireoState.dat" in the log folder: the three mode records
// and the header, then the identifier of the machine start it was measured in. The file stands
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
};
static_assert(offsetof(SavedAnalysisFile, header) == 648);
static_assert(offsetof(SavedAnalysisFile, boot) == 664);
static_assert(sizeof(SavedAnalysisFile) == 680);

inline constexpr std::size_t kSavedAnalysisFileSize = sizeof(SavedAnalysisFile);

// The system and the machine start the engine runs in.
struct MachineIdentity {
  SystemIdentity system;
  norv::BootIdentifier boot{};
};

// The running machine's identity; the operating-system check runs with printing off. False when
// the check fails or the machine start cannot be told.
bool CurrentMachineIdentity(MachineIdentity& identity);

// The file's bytes to its contents: exactly 680 bytes, each record's size word 216.
bool ParseSavedAnalysis(std::span<const std::uint8_t> bytes, SavedAnalysisFile& contents);

// "vireoState.dat" in the log folder.
std::string SavedAnalysisPath();

// Saves the process's mode records and header, stamped with the running machine start, through
// a temporary file renamed over the old one, and schedules its deletion at the next restart.
// False (and nothing left behind) on any failure.
bool WriteSavedAnalysis();
bool WriteSavedAnalysisTo(const std::string& path, const MachineIdentity& running);

// Loads the saved records into the process's records and sets the loaded flag. On any failure,
// or when the file comes from another system or machine start, the records and header are
// cleared and the read fails; a file from another machine start is deleted.
bool ReadSavedAnalysis();
bool ReadSavedAnalysisFrom(const std::string& path, const MachineIdentity& running);

}  // namespace vireo
