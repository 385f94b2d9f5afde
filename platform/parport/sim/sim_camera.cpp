/*
 * Turns changes of a printer port's data and control lines into the behaviour of a snapshot
 * camera. lines() compares the new levels with the stored ones and, by edge, switches power, feeds
 * the configuration receiver, starts a capture or steps the readout; status() answers from the
 * state this leaves. The working order is power on, configure, strobe, wait until the field is
 * ready, restart the readout and step through its bytes. lines(), status() and state() take the
 * lock, and the private helpers rely on it being held.
 */
#include "parport/sim/sim_camera.h"

#include <algorithm>
#include <climits>

#include "norv/camera_images.h"
#include "norv/clock.h"

namespace norv::parport::sim {
namespace {

constexpr std::uint8_t kData7 = 0x80, kData6 = 0x40, kData5 = 0x20, kData4 = 0x10, kData2 = 0x04, kData1 = 0x02,
                       kData0 = 0x01;
constexpr std::uint8_t kStrobe = 0x01, kAutoFeed = 0x02, kInit = 0x04, kSelectIn = 0x08;
constexpr int kImageBits = int(camera::kConfigurationImageSize) * 8;

bool rose(std::uint8_t before, std::uint8_t after, std::uint8_t bit) { return !(before & bit) && (after & bit); }
bool fell(std::uint8_t before, std::uint8_t after, std::uint8_t bit) { return (before & bit) && !(after & bit); }

// The level of a candidate clock line (0: data bit 7, 1: data bit 6, 2: data bit 5, 3: control
// bit 1) and its level in the idle pattern 1, 0, 0, 1.
bool clock_line_level(int line, std::uint8_t data, std::uint8_t control) {
  switch (line) {
    case 0: return (data & kData7) != 0;
    case 1: return (data & kData6) != 0;
    case 2: return (data & kData5) != 0;
    default: return (control & kAutoFeed) != 0;
  }
}
constexpr bool kIdleLevel[4] = {true, false, false, true};

}  // namespace

SimulatedCamera::SimulatedCamera(const SimOptions& options, std::shared_ptr<const Scene> scene)
    : options_(options), scene_(std::move(scene)) {}

void SimulatedCamera::power_on() {
  powered_ = true;
  configured_ = 0;
  receiver_ = Receiver::idle;
  captures_ = 0;
}

void SimulatedCamera::power_off() {
  powered_ = false;
  configured_ = 0;
  receiver_ = Receiver::idle;
  ready_at_ = 0;
  lost_ = false;
}

void SimulatedCamera::arm_receiver(std::uint8_t data, std::uint8_t control) {
  ++attempts_;
  receiver_ = Receiver::armed;
  clock_line_ = -1;
  for (int line = 0; line < 4; ++line) {
    if (clock_line_level(line, data, control) == kIdleLevel[line]) continue;
    if (clock_line_ >= 0) {  // two lines out of the pattern: no clock to follow
      clock_line_ = -1;
      break;
    }
    clock_line_ = line;
  }
  if (clock_line_ >= 0) rest_level_ = clock_level_ = clock_line_level(clock_line_, data, control);
  received_.assign(camera::kConfigurationImageSize, 0);
  bits_ = 0;
  last_bit_ = false;
  echo_ = false;
}

void SimulatedCamera::clock_bit(std::uint8_t control) {
  const bool bit = (control & kInit) != 0;
  const int byte = bits_ / 8;
  echo_ = last_bit_;
  // Inverts the echo during all eight bits of the chosen byte. The received bits stay right, so
  // the attempt can still configure the camera.
  if (attempts_ == 1 && byte == options_.echo_error) echo_ = !echo_;
  last_bit_ = bit;
  if (bit) received_[std::size_t(byte)] |= std::uint8_t(0x80 >> (bits_ % 8));
  if (++bits_ < kImageBits) return;
  // Leaving `armed` stops lines() from clocking in more bits, which would index past the end of
  // received_.
  receiver_ = Receiver::done;
  if (attempts_ <= options_.fail_config) return;
  for (auto [image, mode] : {std::pair{camera::ConfigurationImage::still, 2},
                             std::pair{camera::ConfigurationImage::colour_preview, 3}}) {
    const auto expected = camera::configuration_image(image);
    if (std::equal(expected.begin(), expected.end(), received_.begin())) configured_ = mode;
  }
}

void SimulatedCamera::start_capture(std::int64_t now) {
  ++captures_;
  // Captures 1 to 4 give parity 0, 1, 0, 1 and inverted 0, 0, 1, 1; parity_wrong starts the same
  // cycle one step further on.
  const int order = captures_ - 1 + (options_.parity_wrong ? 1 : 0);
  capture_.number = captures_;
  capture_.parity = order & 1;
  capture_.inverted = ((order / 2) & 1) != 0;
  capture_.short_line = (data_ & kData5) != 0;
  capture_.preview = (data_ & kData1) != 0;
  capture_.colour_block = configured_ == 3;
  ready_at_ = options_.signal && options_.field_delay_ms ? now + std::int64_t(*options_.field_delay_ms) * 1'000'000
                                                         : INT64_MAX;
  memory_stale_ = true;
  lose_this_field_ = captures_ == options_.lose_field;
  restarted_ = false;
  lost_ = false;
}

bool SimulatedCamera::field_ready(std::int64_t now) const { return captures_ > 0 && now >= ready_at_; }

void SimulatedCamera::next_readout_byte() {
  // The field is built at the first byte read after it is ready. Until then reads return the
  // previous field, or the blank level when there has been none.
  if (memory_stale_ && field_ready(clock::now_ns())) {
    memory_ = make_field_memory(*scene_, options_, capture_);
    memory_stale_ = false;
  }
  current_ = readout_ < memory_.size() ? memory_[readout_] : kBlankLevel;
  ++readout_;
  // readout_ already points past the current byte: with 1000 bytes the loss shows from byte 500
  // on. It lasts until the next strobe or power_off().
  if (lose_this_field_ && restarted_ && !memory_stale_ && readout_ > memory_.size() / 2) lost_ = true;
}

void SimulatedCamera::lines(std::uint8_t data, std::uint8_t control) {
  std::lock_guard guard(lock_);
  const std::uint8_t old_data = data_, old_control = control_;
  data_ = data;
  control_ = control & 0x0F;
  if (rose(old_control, control_, kSelectIn)) power_off();
  if (fell(old_control, control_, kSelectIn)) power_on();
  if (!powered_) return;

  if (fell(old_data, data_, kData2)) {
    configured_ = 0;
    receiver_ = Receiver::idle;
  }
  if (!configured_) {
    // Only an edge arms the receiver: a bit left high over a power cycle has to fall and rise
    // again.
    if (rose(old_data, data_, kData2)) arm_receiver(data_, control_);
    if (receiver_ == Receiver::armed && clock_line_ >= 0) {
      // The leading edge takes a bit: the clock leaves the level it rested at when the
      // receiver armed.
      const bool level = clock_line_level(clock_line_, data_, control_);
      if (level != clock_level_) {
        clock_level_ = level;
        if (level != rest_level_) clock_bit(control_);
      }
    }
    return;
  }

  if (data_ & kData7) {
    if (rose(old_data, data_, kData6)) {
      next_readout_byte();
      high_half_ = true;
      reads_since_edge_ = 0;
    } else if (fell(old_data, data_, kData6)) {
      high_half_ = false;
      reads_since_edge_ = 0;
    }
    return;
  }
  if (rose(old_data, data_, kData6)) {
    readout_ = 0;
    restarted_ = true;
  }
  if (rose(old_control, control_, kInit)) start_capture(clock::now_ns());
}

// A xorshift generator: its state starts nonzero and so never becomes zero, and the fixed seed
// gives each new camera the same sequence.
std::uint8_t SimulatedCamera::garbage() {
  noise_state_ ^= noise_state_ << 13;
  noise_state_ ^= noise_state_ >> 7;
  noise_state_ ^= noise_state_ << 17;
  return std::uint8_t(noise_state_ >> 24);
}

std::uint8_t SimulatedCamera::readout_status() {
  std::uint8_t nibble;
  // Every status read in readout mode counts, so an extra read after an edge changes which later
  // one carries the nibble.
  if (++reads_since_edge_ == options_.repeat) {
    // Byte 0xC5 shows 0x80 as its high half and 0xA8 as its low half, where bit 6 moves to bit 7
    // and bits 2 to 0 move to bits 5 to 3.
    nibble = high_half_ ? std::uint8_t(current_ & 0xB8)
                        : std::uint8_t(((current_ & 0x40) << 1) | ((current_ & 0x07) << 3));
  } else {
    nibble = garbage() & 0xB8;
  }
  return std::uint8_t(nibble | (lost_ ? 0x40 : 0));
}

std::uint8_t SimulatedCamera::status() {
  std::lock_guard guard(lock_);
  if (!powered_) return 0x80;
  if (!configured_) return std::uint8_t(0x80 | (receiver_ != Receiver::idle && echo_ ? 0x08 : 0));
  if (data_ & kData7) return readout_status();
  const bool colour = options_.colour;
  const bool signal = options_.signal;
  if (!(data_ & kData6)) {
    const bool odd = captures_ > 0 && capture_.parity == 1;
    return std::uint8_t(0x80 | (field_ready(clock::now_ns()) ? 0x40 : 0) | (colour ? 0 : 0x20) |
                        (signal ? 0x10 : 0) | (odd ? 0x08 : 0));
  }
  const bool select = (data_ & kData4) != 0;
  std::uint8_t status = select ? 0x20 : 0x80;
  if (signal) status |= 0x40;
  if (options_.hot) status |= 0x08;
  if (!(control_ & kStrobe) ? options_.battery_low : (select && colour)) status |= 0x10;
  return status;
}

CameraState SimulatedCamera::state() const {
  std::lock_guard guard(lock_);
  CameraState state;
  state.powered = powered_;
  state.configured = configured_;
  state.attempts = attempts_;
  state.captures = captures_;
  state.terminated = (data_ & kData0) != 0;
  state.short_line = (data_ & kData5) != 0;
  state.preview_lines = (data_ & kData1) != 0;
  return state;
}

}  // namespace norv::parport::sim
