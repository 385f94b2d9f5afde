// The simulated snapshot camera on a printer port, register by register, on the layer's clock.
// It sees the port's data byte and control bits 0-3 as the lines it is wired to and answers on
// the five status lines; everything below is in the port's register terms (status bit 7 is the
// inverted BUSY line as the port reads it).
//
// Lines the camera reads:
// - control bit 3: standby while set (the camera forgets its configuration);
// - data bit 2: a falling edge clears the configuration, a rising edge arms the configuration
//   receiver; its clock is whichever of data bits 7, 6, 5 and control bit 1 then stands apart
//   from the pattern 1, 0, 0, 1, and each edge of it towards the other level takes control
//   bit 2 as the next bit (most significant first) and puts the bit before it on status bit 3;
//   after 1,537 bytes the camera is configured when they are one of the two images of
//   norv/camera_images.h;
// - data bit 7 set: the readout. A rising edge of data bit 6 moves to the next byte and shows its
//   bits 7, 5, 4, 3 on status bits 7, 5, 4, 3, a falling edge shows bits 6, 2, 1, 0 there; the
//   nibble is right only on the `repeat`-th status read after the edge (the lines are still
//   settling before it and already moving on after it). Status bit 6 is set while the field in
//   memory has been lost;
// - data bit 7 clear: a rising edge of data bit 6 restarts the readout at the first byte of the
//   field memory, a rising edge of control bit 2 starts a field capture (the field strobe);
// - data bit 1 (line mode: the previews' layouts), data bit 5 (the short line), data bit 0
//   (termination, kept) and control bit 1 (auto-feed, not used) are taken as the strobe comes.
//
// Status with data bit 7 clear and data bit 6 clear, the camera's status byte:
//   bit 7 set, 6 field ready, 5 no colour, 4 video signal, 3 the odd field;
// with data bit 6 set (data bit 4 on bit 5, inverted on bit 7, so that a camera is detected):
//   bit 6 video signal, bit 3 over-exposed, bit 4 battery low (control bit 0 clear) or, with
//   control bit 0 and data bit 4 set, a colour camera.
// A camera that is not configured drives every line low (status 0x80), or only its echo on bit
// 3 while the receiver runs.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "parport/sim/sim_options.h"
#include "parport/sim/sim_scene.h"
#include "parport/sim/sim_signal.h"

namespace norv::parport::sim {

// What a test may want to see of the camera.
struct CameraState {
  bool powered = false;
  int configured = 0;         // 0: no, 2: with the still image, 3: with the colour-preview image
  int attempts = 0;           // configuration attempts armed since the camera was made
  int captures = 0;           // field strobes since it last powered on
  bool terminated = false;    // data bit 0
  bool short_line = false;    // data bit 5
  bool preview_lines = false; // data bit 1
};

class SimulatedCamera {
 public:
  SimulatedCamera(const SimOptions& options, std::shared_ptr<const Scene> scene);

  // The port's data byte and control bits 0-3 after a register write.
  void lines(std::uint8_t data, std::uint8_t control);
  // The status register as the port reads it now (bits 0-2 read 0).
  std::uint8_t status();
  CameraState state() const;

 private:
  enum class Receiver { idle, armed, done };

  void power_on();
  void power_off();
  void arm_receiver(std::uint8_t data, std::uint8_t control);
  void clock_bit(std::uint8_t control);
  void start_capture(std::int64_t now);
  void next_readout_byte();
  bool field_ready(std::int64_t now) const;
  std::uint8_t readout_status();
  std::uint8_t garbage();

  const SimOptions options_;
  std::shared_ptr<const Scene> scene_;
  mutable std::mutex lock_;

  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0x0C;
  bool powered_ = false;
  int configured_ = 0;
  int attempts_ = 0;

  // The configuration receiver.
  Receiver receiver_ = Receiver::idle;
  int clock_line_ = -1;  // 0: data bit 7, 1: data bit 6, 2: data bit 5, 3: control bit 1
  bool clock_level_ = false;
  bool rest_level_ = false;
  std::vector<std::uint8_t> received_;
  int bits_ = 0;
  bool last_bit_ = false;
  bool echo_ = false;

  // Fields.
  int captures_ = 0;
  std::int64_t ready_at_ = 0;      // on the layer's timeline; INT64_MAX: never
  FieldCapture capture_;
  bool memory_stale_ = true;
  std::vector<std::uint8_t> memory_;
  std::size_t readout_ = 0;        // the next byte
  std::uint8_t current_ = 0;       // the byte on the lines
  bool high_half_ = true;
  int reads_since_edge_ = 0;
  bool lose_this_field_ = false;
  bool restarted_ = false;         // the readout restarted since the strobe
  bool lost_ = false;
  std::uint64_t noise_state_ = 0x853C49E6748FEA9Bull;
};

}  // namespace norv::parport::sim
