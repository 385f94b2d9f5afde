#include "parport/sim/sim_port.h"

#include "parport/parport_backend.h"

namespace norv::parport::sim {
namespace {

// The data lines face the camera only while the port drives them: control bit 5 turns them
// round, in the byte mode (001) of the extended control register only.
bool reversed(std::uint8_t control, std::uint8_t extended_control) {
  return (control & 0x20) && (extended_control >> 5) == 1;
}

}  // namespace

std::uint8_t SimulatedPort::read(unsigned offset) {
  std::lock_guard guard(lock_);
  switch (offset) {
    case kDataRegister: return reversed(control_, extended_control_) ? 0xFF : data_;
    case kStatusRegister: return camera_ ? camera_->status() : 0x78;  // floating lines read high
    case kControlRegister: return std::uint8_t(0xC0 | control_);
    case kExtendedControlRegister: return extended_control_;
    default: return 0xFF;
  }
}

void SimulatedPort::write(unsigned offset, std::uint8_t value) {
  std::lock_guard guard(lock_);
  write_locked(offset, value);
}

void SimulatedPort::write_locked(unsigned offset, std::uint8_t value) {
  switch (offset) {
    case kDataRegister: data_ = value; break;
    case kControlRegister: control_ = value & 0x3F; break;
    case kExtendedControlRegister: extended_control_ = std::uint8_t((value & 0xFC) | 0x01); return;
    default: return;
  }
  if (camera_) camera_->lines(data_, control_ & 0x0F);
}

void SimulatedPort::print(std::span<const std::uint8_t> bytes) {
  std::lock_guard guard(lock_);
  for (std::uint8_t byte : bytes) {
    write_locked(kDataRegister, byte);
    write_locked(kControlRegister, std::uint8_t(control_ | 0x01));
    write_locked(kControlRegister, std::uint8_t(control_ & ~0x01));
    ++printed_;
  }
}

}  // namespace norv::parport::sim
