/*
 * Moves the display-mode analysis between the process's shared records and a file valid for one
 * start of the machine. Writing gathers records, header and clock, stamps them with the boot
 * identifier, swaps the file in through a temporary one and then books its deletion. Reading
 * accepts the file only when layout, system words and boot stamp agree with the running machine. A
 * refused read clears the shared records, so an earlier analysis does not stay in use.
 */
#include "base/saved_analysis.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/diagnostics.h"
#include "display/cpu_clock.h"
#include "foundation/restart_schedule.h"
#include "norv/owned_handle.h"
#include "norv/temporary_file.h"
#include "vireo/vireo_codes.h"
#include "win/file.h"
#include "win/process.h"

namespace vireo {
namespace {

constexpr const char* kModule = "State";

using File = norv::OwnedHandle;

bool WriteAll(HANDLE file, const void* data, std::size_t size) {
  DWORD written = 0;
  return WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

// The loaded state is held twice, by SetAnalysisLoaded and in VireoState, which may be absent;
// both are reset together with the records.
void Forget() {
  ClearAnalysis();
  SetAnalysisLoaded(false);
  if (VireoState* state = GetVireoState()) state->analysisLoaded = 0;
}

}  // namespace

bool CurrentMachineIdentity(MachineIdentity& identity) {
  SetPrinting(false);
  const HRESULT checked = CheckOperatingSystem(identity.system);
  SetPrinting(true);
  return SUCCEEDED(checked) && norv::read_boot_identifier(identity.boot);
}

bool ParseSavedAnalysis(std::span<const std::uint8_t> bytes, SavedAnalysisFile& contents) {
  if (bytes.size() != kSavedAnalysisFileSize && bytes.size() != kSavedAnalysisWithoutClockSize) return false;
  // Set before the copy because a 680-byte file ends just before this field, and memcpy then
  // leaves it untouched.
  contents.cpuClock = 0;
  std::memcpy(&contents, bytes.data(), bytes.size());
  for (const ModeResult& mode : contents.modes)
    if (mode.size != kModeResultSize) return false;
  // NaN would fail the comparison too; the finite test is needed for positive infinity.
  return std::isfinite(contents.cpuClock) && contents.cpuClock >= 0;
}

std::string SavedAnalysisPath() {
  OpenLogs();
  return LogFolder() + "vireoState.dat";
}

bool WriteSavedAnalysisTo(const std::string& path, const MachineIdentity& running) {
  SavedAnalysisFile contents{};
  contents.modes = ModeResults();
  contents.header = SavedHeader();
  // The stamp also catches a restart of the host, which never applies the restart-time work.
  contents.boot = running.boot;
  contents.cpuClock = KnownCpuClock();

  norv::TemporaryFile temporary(path, "vir");
  if (temporary.name().empty()) return false;
  File file(CreateFileA(temporary.name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                        nullptr));
  if (!file.valid()) return false;
  const bool written = WriteAll(file.get(), &contents, sizeof contents) && FlushFileBuffers(file.get());
  // The file was opened without sharing, so it must be closed before it can be renamed. close()
  // stands first so that it runs even after a failed write.
  if (!file.close() || !written || FAILED(temporary.replace(path))) {
    temporary.discard();
    Report(VIREO_E_FILE_SAVE, kModule, __LINE__);
    return false;
  }
  // Kept only when the restart will delete it, so that the first start after a restart measures
  // the display modes again.
  if (!norv::foundation::ScheduleAtRestart(path, nullptr)) {
    DeleteFileA(path.c_str());
    Report(VIREO_E_FILE_SAVE, kModule, __LINE__);
    return false;
  }
  return true;
}

bool WriteSavedAnalysis() {
  MachineIdentity running;
  // Without the machine start the file could outlive a restart, so it is not written at all.
  if (!CurrentMachineIdentity(running)) return false;
  return WriteSavedAnalysisTo(SavedAnalysisPath(), running);
}

bool ReadSavedAnalysisFrom(const std::string& path, const MachineIdentity& running) {
  // One byte more than the largest valid file: a longer file reads as 689 bytes and fails the size
  // test instead of passing on its first 688.
  std::vector<std::uint8_t> bytes(kSavedAnalysisFileSize + 1);
  DWORD read = 0;
  {
    // The inner block closes this handle before the DeleteFileA below, which would fail while the
    // file is open without delete sharing.
    File file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr));
    if (!file.valid() || !ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
      Forget();
      return false;
    }
  }
  SavedAnalysisFile contents{};
  if (!ParseSavedAnalysis(std::span(bytes).first(read), contents) ||
      contents.header.isWindowsNT != running.system.isWindowsNT || contents.header.osCode != running.system.osCode) {
    Forget();
    return false;
  }
  if (contents.boot != running.boot) {
    // Measured before the last restart: as stale as if the restart had deleted it.
    DeleteFileA(path.c_str());
    Forget();
    return false;
  }
  ModeResults() = contents.modes;
  SavedHeader() = contents.header;
  KeepCpuClock(contents.cpuClock);
  SetAnalysisLoaded(true);
  if (VireoState* state = GetVireoState()) state->analysisLoaded = 1;
  return true;
}

bool ReadSavedAnalysis() {
  MachineIdentity running;
  if (!CurrentMachineIdentity(running)) {
    Forget();
    return false;
  }
  return ReadSavedAnalysisFrom(SavedAnalysisPath(), running);
}

}  // namespace vireo
