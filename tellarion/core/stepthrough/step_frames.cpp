/*
 * Turns a play command into a new frame index; single and ten-frame steps change sign for a
 * reversed effect, and the result is held within 0 to last_.
 */
#include "stepthrough/step_frames.h"

#include "tellarion/tellarion_show.h"

namespace tellarion {

void StepFrames::Clamp() {
  if (frame_ < 0) frame_ = 0;
  if (frame_ > last_) frame_ = last_;
}

void StepFrames::Move(int command) {
  switch (command) {
    case kPlayFirst: frame_ = reversed_ ? last_ : 0; break;
    case kPlayBackPage: frame_ -= 10 * forwards_; break;
    case kPlayBack: frame_ -= forwards_; break;
    case kPlayNext: frame_ += forwards_; break;
    case kPlayNextPage: frame_ += 10 * forwards_; break;
    case kPlayLast: frame_ = last_; break;
    default: break;
  }
  // In a 30-frame effect a forward page step from 25 gives 35, which is held at 29.
  Clamp();
}

std::string IconPathFor(const std::string& effect_file) {
  std::size_t slash = effect_file.find_last_of("\\/:");
  std::string folder = slash == std::string::npos ? std::string() : effect_file.substr(0, slash + 1);
  return folder + "_picon.bmp";
}

}  // namespace tellarion
