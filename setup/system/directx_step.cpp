/*
 * Runs the DirectX packages found in the Extra folder next to the medium folder, leaving Windows
 * NT alone. OLE stays initialized until the status line has been cleared and finished has
 * returned.
 */
#include "foundation/directx_version.h"
#include "setup/install_paths.h"
#include "setup/system_setup.h"
#include "win/ole.h"

namespace setup {
namespace {

constexpr DWORD kDirectX3 = 0x300;
constexpr DWORD kPackageWaitMs = 10000;
constexpr char kInstallingText[] = "Installing DirectX 6, please wait...";

}  // namespace

DWORD DirectXVersion() {
  DWORD version = 0, platform = 0;
  norv::foundation::GetDirectXVersion(version, platform);
  return version;
}

void RunDirectXStep(const std::string& medium_folder, const RunProgram& run, const StatusLine& status,
                    const std::function<void()>& finished) {
  // S_FALSE, for OLE already initialized, counts as success too and also needs its
  // OleUninitialize.
  const bool ole = SUCCEEDED(OleInitialize(nullptr));
  // Read before the first package runs; below 0x300 the second one follows, at 0x300 it does not.
  const DWORD version = DirectXVersion();
  if (!IsWindowsNT()) {
    const std::string extra = WithSlash(medium_folder) + "..\\Extra\\";
    run(extra + "Dplay50a.exe", "/Q", INFINITE);
    if (version < kDirectX3) {
      if (status) status(kInstallingText);
      run(extra + (IsWindows95() ? "Dx6eng.exe" : "Dx6core.exe"), "/Q", kPackageWaitMs);
    }
  }
  if (status) status(nullptr);
  if (finished) finished();
  if (ole) OleUninitialize();
}

}  // namespace setup
