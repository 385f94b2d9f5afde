// What NORV_PARPORT=sim:KEY=VALUE,... asks of the simulated ports and camera.
#pragma once

#include <optional>
#include <string>

namespace norv::parport::sim {

struct SimOptions {
  int ports = 2;                 // enumerated ports: 0x378, 0x278, 0x3BC, then 0xC000 + 0x10 n
  int camera = 1;                // the LPT the camera hangs on; 0: no camera on any port
  int repeat = 1;                // the status read after a nibble edge that carries the nibble
  int offset = 0;                // added to every odd sample of the readout (the second ADC half)
  std::optional<int> field_delay_ms = 40;  // from the field strobe to status bit 6; none: never
  std::string scene = "bars";    // bars, ramp, zoneplate or the host path of a binary PPM
  bool colour = true;            // a colour camera (status flag 0x20 clear, chroma and burst sent)
  bool signal = true;            // a video signal at the camera's input
  bool hot = false;              // over-exposed: the video runs at twice its gain; status reports it
  bool battery_low = false;
  int fail_config = 0;           // the first N configuration attempts are refused
  int echo_error = -1;           // byte (from 0) of the first attempt whose echo comes back wrong
  int lose_field = 0;            // the N-th field started (from 1) is lost half-way through its readout
  bool parity_wrong = false;     // the fields come in the other order (odd first)
  double jitter = 0;             // each line's timing moves by up to this many samples either way
  int noise = 0;                 // standard deviation of the noise added to every sample
  bool clip = false;             // the video runs at 1.3 times its gain, so bright parts reach 255
  bool burst = true;             // false: the colour burst is missing (the chroma is still sent)
};

// Parses "KEY=VALUE,..." (empty: the defaults). Null, with `error` saying which key or value is
// wrong, for anything else.
std::optional<SimOptions> parse_sim_options(const std::string& text, std::string& error);

}  // namespace norv::parport::sim
