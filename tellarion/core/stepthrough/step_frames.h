// The frame index of an effect step-through and how the navigation commands move it.
#pragma once

#include <cstdint>
#include <string>

namespace tellarion {

class StepFrames {
 public:
  // Stepping starts in the middle of the effect.
  StepFrames(std::uint32_t frame_count, bool reversed)
      : last_(frame_count == 0 ? 0 : static_cast<std::int64_t>(frame_count) - 1),
        frame_(frame_count / 2),
        forwards_(reversed ? -1 : 1),
        reversed_(reversed) {}

  int frame() const { return static_cast<int>(frame_); }

  // Moves by a play command; "next" is one frame forwards, "stop" and "wait" leave the frame.
  void Move(int command);

 private:
  void Clamp();

  std::int64_t last_;
  std::int64_t frame_;
  int forwards_;
  bool reversed_;
};

// The folder icon beside an effect file: its drive and folder followed by "_picon.bmp".
std::string IconPathFor(const std::string& effect_file);

}  // namespace tellarion
