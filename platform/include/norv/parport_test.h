// What tests do to the printer ports: choose a back-end for the rest of the process (the test
// configuration sets NORV_PARPORT=none, so that no test touches a real port unless it chooses
// the simulator here), and look at the simulated camera.
#pragma once

#include <cstdint>
#include <string>

namespace norv::parport {

// Starts the back-end that `setting` names, as NORV_PARPORT would ("sim:camera=2,repeat=3").
// No port handle may be open. A setting that cannot start stops the process with its message.
void choose_for_testing(const std::string& setting);

struct SimulatedPortView {
  bool simulated = false;       // the back-end is the simulator and the port exists
  bool camera = false;          // the camera hangs on it
  bool powered = false;
  int configured = 0;           // 0, 2 (still image) or 3 (colour-preview image)
  int attempts = 0;             // configuration attempts the camera saw
  int captures = 0;             // field strobes since it powered on
  bool terminated = false;      // data bit 0
  bool short_line = false;      // data bit 5
  bool preview_lines = false;   // data bit 1
  std::uint64_t printed = 0;    // bytes the port took as a printer port
};

// The simulated port with this LPT number.
SimulatedPortView simulated_port(int number);

}  // namespace norv::parport
