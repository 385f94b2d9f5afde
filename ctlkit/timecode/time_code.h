// TimeCode: a frame count with its rate in one 32-bit word, and its exchange with the video time
// codes people read and type: hours, minutes, seconds and frames at 30 frames per second, at 30
// with dropped frame numbers (NTSC), or at 25.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ctlkit {

class TimeCode {
 public:
  static constexpr std::uint32_t kFrameMask = 0x3FFFFFFFu;
  static constexpr std::uint32_t k25Fps = 0x40000000u;
  static constexpr std::uint32_t kDropFrame = 0x80000000u;

  TimeCode() = default;
  explicit TimeCode(std::uint32_t frames) : word_(frames & kFrameMask) {}

  std::uint32_t GetFrames() const { return word_ & kFrameMask; }
  void SetFrames(std::uint32_t frames) { word_ = (word_ & ~kFrameMask) | (frames & kFrameMask); }
  std::uint32_t GetFields() const { return GetFrames() * 2; }
  void SetFields(std::uint32_t fields) { SetFrames(fields >> 1); }
  void SetDropFrame() { word_ = (word_ & kFrameMask) | kDropFrame; }
  void SetNonDrop() { word_ &= kFrameMask; }
  void Set25() { word_ = (word_ & kFrameMask) | k25Fps; }
  bool drop_frame() const { return (word_ & kDropFrame) != 0; }
  bool fps25() const { return (word_ & k25Fps) != 0; }
  std::uint32_t word() const { return word_; }

  // Packed BCD from the top nibble down: hours, minutes, seconds and frames, two digits each.
  // A count past the last time code of two hour digits gives that last time code.
  std::uint32_t ToBcd() const;
  // The count of a packed time code (digits read as they are); the rate bits stay.
  void FromBcd(std::uint32_t bcd);
  // "hh:mm:ss:ff", with ';' before the frames at drop-frame.
  std::string Format() const;
  // A text without ':' or ';' is a frame count (answer 1); otherwise its digits are read from
  // the end into the fields, a separator after one digit of a field moving on to the next field
  // (answer 0). Other characters are passed over.
  int Parse(std::string_view text);

 private:
  std::uint32_t word_ = 0;
};

}  // namespace ctlkit
