// Frame-by-frame inspection of an effect between the item before it (already on screen) and the
// item after it. Ending with "next" keeps the frame on screen as the folder's picture icon.
#include <algorithm>
#include <iterator>
#include <vector>

#include "play/show_player.h"
#include "play/show_player_detail.h"
#include "stepthrough/step_frames.h"
#include "win/errors.h"

namespace tellarion {

// Expects cursor_ on the item before the effect and leaves it on the item after the effect when it
// succeeds. Both are loaded first, then the loop draws one frame and waits for one command until a
// stop, an accepted "next" or an abort.
bool ShowPlayer::StepThroughEffect() {
  static constexpr const char* kOperation = "TellarionShow::StepThroughEffect";
  auto fail = [&](HRESULT result, const std::string& text = {}) {
    last_result_ = result;
    host_->QueueReport(result, kOperation, text);
    failed_on_sound_ = false;
    failed_in_header_ = false;
    return false;
  };
  // Both following items are checked before cursor_ moves. The order matters: the second test may
  // only step two ahead once the first has shown that one ahead is not the end.
  if (std::next(cursor_) == list_->end() || std::next(cursor_, 2) == list_->end()) return fail(E_FAIL);
  ++cursor_;
  ShowObject& e = *cursor_;
  std::string effect_file = e.main_file();
  ShowContentFile description;
  const bool is_description = detail::EndsWithNoCase(effect_file, ".dve");
  if (is_description) {
    if (!description.Load(effect_file.c_str())) return false;
    effect_file = description.EffectFilename;
  }
  const bool reversed = detail::Bool(e, property::kDirectionBackward);
  HRESULT result = 0;
  // A handle other than 0 means the effect is already loaded, so it is used as it is.
  if (effect_handle_ == 0) {
    const ShowContentFile* loaded = is_description ? &description : nullptr;
    result = LoadEffectFiles(effect_file, loaded);
    if (result < 0) return fail(result, detail::FileNotOpenedText(result, EffectFiles(effect_file, loaded)));
  }
  ++cursor_;
  ShowObject& b = *cursor_;
  int gfx_b = 0;
  if (b.type == kContentColour) {
    int red = 0, green = 0, blue = 0;
    ReadColour(b, &red, &green, &blue);
    result = engine_->cmdGraphicsLoadColor(red, green, blue, &gfx_b);
  } else {
    result = engine_->cmdGraphicsLoadFile(b.main_file().c_str(), detail::Double(b, property::kScale),
                                          detail::Double(b, property::kX), detail::Double(b, property::kY), 0,
                                          &gfx_b);
  }
  if (result < 0) return fail(result, detail::FileNotOpenedText(result, {b.main_file()}));
  vireo::EffectInfo info{};
  info.size = sizeof info;
  if (result = engine_->cmdEffectsGetInfo(effect_handle_, &info); result < 0) return fail(result);
  if (result = engine_->cmdEffectsStepBegin(effect_handle_, gfx_b); result < 0) return fail(result);

  // With 30 frames, stepping starts at frame 15 and can reach 0 to 29.
  StepFrames frames(info.frameCount, reversed);
  bool make_icon = false;
  for (;;) {
    // Waiting starts before the frame is drawn, so a key pressed while it draws is not lost.
    play_command_ = kPlayWait;
    command_pending_ = true;
    paused_ = true;
    double time = 0.0;
    if (result = engine_->cmdEffectsStepFrame(effect_handle_, frames.frame(), &time); result < 0)
      return fail(result);
    // An abort leaves the effect and graphic to the engine's leaving of play mode.
    if (Stopping()) return NotAborted();
    int step = NextPlayStep();
    if (Stopping()) return NotAborted();
    if (step == kPlayStop) break;
    // With manual_advance_ set, "next" falls through to Move and goes one frame on; otherwise it
    // ends the stepping and asks for the icon.
    if (step == kPlayNext && !manual_advance_) {
      make_icon = true;
      break;
    }
    frames.Move(step);
  }
  if (make_icon) {
    int width = 0, height = 0;
    if (host_->StoryboardIconSize(&width, &height)) {
      if (host_->FullSizeIcon()) {
        width = 640;
        height = 480;
      }
      // The folder comes from the item's own file, so for a .dve item the icon lands beside the
      // description and not beside the effect file it names.
      engine_->cmdGraphicsMakeIcon(IconPathFor(e.main_file()).c_str(), width, height);
    }
  }
  if (result = engine_->cmdEffectsStepEnd(effect_handle_); result < 0) return fail(result);
  result = engine_->cmdEffectsFree(effect_handle_);
  // Cleared before the result is tested, so that even a failed free leaves no old handle for the
  // next step-through to take as a loaded effect.
  effect_handle_ = 0;
  if (result < 0) return fail(result);
  if (result = engine_->cmdGraphicsFree(gfx_b); result < 0) return fail(result);
  return true;
}

}  // namespace tellarion
