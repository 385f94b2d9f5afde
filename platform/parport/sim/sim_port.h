// One simulated printer port: the data, status and control registers at its base and the
// extended control register at base + 0x402 (an ECP port that starts in its standard mode,
// 0x15), with the simulated camera on its lines or nothing (the status lines then float high).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "parport/sim/sim_camera.h"

namespace norv::parport::sim {

class SimulatedPort {
 public:
  explicit SimulatedPort(std::shared_ptr<SimulatedCamera> camera) : camera_(std::move(camera)) {}

  // offset: 0 data, 1 status, 2 control, 0x402 extended control.
  std::uint8_t read(unsigned offset);
  void write(unsigned offset, std::uint8_t value);
  // Bytes sent as a printer takes them: each on the data lines with a pulse of control bit 0.
  void print(std::span<const std::uint8_t> bytes);
  // Bytes printed since the port was made.
  std::uint64_t printed() const { return printed_.load(); }
  SimulatedCamera* camera() const { return camera_.get(); }

 private:
  void write_locked(unsigned offset, std::uint8_t value);

  std::shared_ptr<SimulatedCamera> camera_;
  std::mutex lock_;
  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0x0C;
  std::uint8_t extended_control_ = 0x15;
  std::atomic<std::uint64_t> printed_{0};
};

}  // namespace norv::parport::sim
