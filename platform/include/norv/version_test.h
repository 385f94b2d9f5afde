// What tests do to the system's answer about itself: GetVersionExA answers Windows NT 5.0 (build
// 2195) unless a test makes it answer an older system, for the branches that depend on it.
#pragma once

namespace norv::sysinfo {

enum class TestSystem {
  windows_95,   // platform 1, version 4.0, build 950; service pack n: the letter " A", " B", ...
  windows_98,   // platform 1, version 4.10, build 1998; service pack n: the letter " A", " B", ...
  windows_nt4,  // platform 2, version 4.0, build 1381; service pack n: "Service Pack n"
  win32s,       // platform 0, version 3.10, build 0: Win32 on Windows 3.1
};

// GetVersionExA answers `system` with `service_pack` (0: none) from now on, in every thread.
void answer_version_as(TestSystem system, int service_pack = 0);
// Back to the system's own answer.
void answer_own_version();

}  // namespace norv::sysinfo
