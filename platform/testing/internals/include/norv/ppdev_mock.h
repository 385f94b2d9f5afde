// The ppdev back-end over a mock of Linux ppdev's calls, for tests of the back-end and of the
// camera software on it: /dev/parport0 at 0x378 is a simulated port with the simulated camera
// on it, /dev/parport1 at 0x278 a simulated port without one. Every call is logged.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace norv::test_internals {

struct PpdevMock {
  std::vector<std::string> log;              // "open PATH", ioctl names, "write N", "close FD"
  bool logging = true;                        // off: only counted (a snap makes millions of calls)
  std::map<std::string, long> counts;         // each entry of the log, counted
  std::map<std::string, int> open_errors;    // node path -> errno
  std::map<unsigned long, int> ioctl_errors;  // request -> errno
  std::vector<std::uint8_t> written;         // bytes printed through write(2)
  std::vector<int> nodes = {0, 1};           // N of each /dev/parportN
};

// Makes the back-end over `mock` (which must outlive it) and the ports, the camera set by
// `sim_options` as NORV_PARPORT=sim:... sets it, and installs it for the rest of the process;
// false, installing nothing, when the back-end finds no node.
bool install_ppdev_mock(PpdevMock& mock, const std::string& sim_options = "");

}  // namespace norv::test_internals
