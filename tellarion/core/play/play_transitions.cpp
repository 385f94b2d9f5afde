// Effects and fades: the transition from the screen into the item after them (B), which they
// then show and wait on themselves, so the walk goes on after B.
#include <algorithm>
#include <vector>

#include "play/show_player.h"
#include "play/show_player_detail.h"

namespace tellarion {

// The effect stands at index 0 and the aux sources follow; LoadEffectFiles relies on that order
// when it starts its own loop at 1. The same list feeds the report text when a load fails.
std::vector<std::string> ShowPlayer::EffectFiles(const std::string& effect_file, const ShowContentFile* description) {
  std::vector<std::string> files{effect_file};
  // At most four aux sources are taken, whatever the count in the description says: a count of 6
  // adds AuxSource[0] to AuxSource[3].
  if (description != nullptr)
    for (unsigned i = 0; i < std::min(description->aux_count, 4u); ++i) files.push_back(description->AuxSource[i]);
  return files;
}

HRESULT ShowPlayer::LoadEffectFiles(const std::string& effect_file, const ShowContentFile* description) {
  if (description == nullptr) return engine_->cmdEffectsLoadFile(effect_file.c_str(), &effect_handle_);
  const std::vector<std::string> files = EffectFiles(effect_file, description);
  std::vector<const char*> sources;
  // These pointers refer to strings inside files, so files has to stay alive and unchanged until
  // the engine call below has returned.
  for (std::size_t i = 1; i < files.size(); ++i) sources.push_back(files[i].c_str());
  return engine_->cmdEffectsLoadFileWithSources(effect_file.c_str(), sources.data(), static_cast<int>(sources.size()),
                                                &effect_handle_);
}

// True means only that nothing failed and nothing was aborted. A stop before the load also gives
// true, with effect_handle_ left as it was.
bool ShowPlayer::LoadEffect(const std::string& effect_file, const ShowContentFile* description,
                            const char* operation) {
  if (Stopping()) return NotAborted();
  const HRESULT result = LoadEffectFiles(effect_file, description);
  if (result < 0)
    return Failed(result, operation, false, false,
                  detail::FileNotOpenedText(result, EffectFiles(effect_file, description)));
  return true;
}

// Plays the effect at the cursor into B and then serves B's own wait. On a failure the cursor is
// left on the item to blame: most engine and sound failures of the effect go back to it through
// back_on_effect, while those of B leave it on B.
bool ShowPlayer::PlayDVE() {
  static constexpr const char* kOperation = "TellarionShow::PlayDVE";
  Cursor effect = cursor_;
  ShowObject& e = *effect;
  Cursor b = FindB();
  const bool no_b = b == list_->end();
  // An item that is neither a picture nor a colour cannot be the target. The cursor has not moved
  // yet, so the walk simply steps on from the effect.
  if (!no_b && b->type != kContentPicture && b->type != kContentColour) return true;
  const bool effect_missing = !IsPresent(e);
  const bool b_missing = !no_b && !IsPresent(*b);
  // Only the authoring program ends here for a missing file. The player goes on: a short
  // cross-fade takes the place of a missing effect, and black that of a missing B.
  if (!is_player_) {
    if (effect_missing) return Missing(kOperation, "Invalid effect file:  ", e.main_file());
    if (b_missing) {
      // The cursor moves first so that cursor_index_ gives the position of the missing picture,
      // not that of the effect.
      cursor_ = b;
      cursor_index_ = IndexOf(b);
      return Missing(kOperation, "Invalid graphic file:  ", b->main_file());
    }
  }
  std::string effect_file = e.main_file();
  ShowContentFile description;
  const bool is_description = detail::EndsWithNoCase(effect_file, ".dve");
  // A .dve file is a description that names the real effect file, so the name is replaced before
  // the load. The aux sources travel along in description.
  if (is_description && !effect_missing) {
    if (!description.Load(effect_file.c_str())) return false;
    effect_file = description.EffectFilename;
  }
  const bool reversed = detail::Bool(e, property::kDirectionBackward);
  // A handle other than 0 is an effect loaded ahead, as PrepareEffectPreview does, and is used as
  // it is. This makes it essential that the handle returns to 0 once the effect is freed.
  if (effect_handle_ == 0 && !effect_missing &&
      !LoadEffect(effect_file, is_description ? &description : nullptr, kOperation))
    return false;

  ItemSound sound = ReadSound(e);
  // With a missing effect both values stay equal, so the formula below returns the sound's delay
  // unchanged.
  double ideal = 0.5, estimated = 0.5;
  if (!effect_missing) {
    vireo::EffectInfo info{};
    info.size = sizeof info;
    engine_->cmdEffectsGetInfo(effect_handle_, &info);
    ideal = info.idealSeconds;
    estimated = info.estimatedSeconds;
  }
  // A delay given in ideal effect time is stretched to the time the effect really takes.
  const double d = sound.delay;
  // With ideal 2 and estimated 3, a delay of 1 becomes 3 * 1 / 2 = 1.5, and a delay of 2.5, past
  // the ideal end, becomes 3 + 2.5 - 2 = 3.5. Both branches meet at 3 for a delay of 2, and the
  // division is reached only when ideal is above 0.
  const double effect_delay = d > 0.0 && d < ideal ? estimated * d / ideal : estimated + d - ideal;

  if (!no_b) {
    cursor_ = b;
    cursor_index_ = IndexOf(b);
    // The walk prints the status only for an item its loop starts on. B is shown from here, so a B
    // at the front of the list needs its print here.
    if (b == list_->begin()) engine_->CommandLine("PrintStatus");
  }
  // Puts the cursor back so that the failure is counted against the effect; the false it returns
  // is passed straight on by the callers.
  auto back_on_effect = [&]() {
    cursor_ = effect;
    cursor_index_ = IndexOf(effect);
    return false;
  };

  int gfx_b = 0;
  if (Stopping()) return NotAborted();
  HRESULT result = 0;
  // The engine needs a graphic to play into, so a black one stands in when there is no B or its
  // file is missing.
  if (no_b || b_missing) {
    result = engine_->cmdGraphicsLoadColor(0, 0, 0, &gfx_b);
  } else if (b->type == kContentPicture) {
    result = engine_->cmdGraphicsLoadFile(b->main_file().c_str(), detail::Double(*b, property::kScale),
                                          detail::Double(*b, property::kX), detail::Double(*b, property::kY), 0,
                                          &gfx_b);
    if (result < 0)
      return Failed(result, kOperation, false, false, detail::FileNotOpenedText(result, {b->main_file()}));
  } else {
    int red = 0, green = 0, blue = 0;
    ReadColour(*b, &red, &green, &blue);
    if (Stopping()) return NotAborted();
    result = engine_->cmdGraphicsLoadColor(red, green, blue, &gfx_b);
  }
  if (result < 0) return Failed(result, kOperation, false, false);
  // B's graphic is ready before this call, so no load comes between it and the start of the
  // effect.
  if (!PendingWait()) return NotAborted();
  if (!PlayItemSound(sound, effect_delay, kOperation)) return back_on_effect();

  ItemSound b_sound;
  const bool e_has_sound = !sound.file.empty();
  if (!no_b) {
    b_sound = ReadSound(*b);
    // When the effect has no sound, B's sound is started before the effect plays, so the effect's
    // estimated time is added: estimated 3 and a delay of 0.5 give 3.5. When the effect has one,
    // B's sound waits until after the play command and uses its own delay alone.
    if (!e_has_sound && !PlayItemSound(b_sound, estimated + b_sound.delay, kOperation)) return false;
  }
  if (Stopping()) return NotAborted();
  if (effect_missing) {
    result = engine_->cmdEffectsCrossFade(gfx_b, detail::kMissingEffectSeconds);
    if (result < 0) {
      last_result_ = result;
      host_->QueueReport(result, kOperation, "Unable to play fade which replaces missing effect");
      failed_on_sound_ = false;
      failed_in_header_ = false;
      return back_on_effect();
    }
  } else {
    const bool backwards = play_direction_ != 0;
    // The item's backward setting and a backward walk cancel each other: the flag is 1 when both
    // or neither apply, and 0 when just one does.
    result = engine_->cmdEffectsPlay(effect_handle_, gfx_b, reversed == backwards ? 1 : 0);
    if (result < 0) {
      Failed(result, kOperation, false, false);
      return back_on_effect();
    }
  }
  if (e_has_sound && !no_b && !PlayItemSound(b_sound, b_sound.delay, kOperation)) return false;
  if (!effect_missing) {
    if (Stopping()) return NotAborted();
    result = engine_->cmdEffectsFree(effect_handle_);
    // Cleared before the result is looked at, so that even after a failed free the next effect
    // does not take this handle for one loaded ahead.
    effect_handle_ = 0;
    if (result < 0) {
      Failed(result, kOperation, false, false);
      return back_on_effect();
    }
  }
  if (Stopping()) return NotAborted();
  if (result = engine_->cmdGraphicsFree(gfx_b); result < 0) return Failed(result, kOperation, false, false);
  if (!no_b && !ItemWait(*b, kOperation)) return false;
  if (Stopping()) return NotAborted();
  return true;
}

// Follows the same course as PlayDVE, but a fade needs no effect file, and only a picture B needs
// a loaded graphic.
bool ShowPlayer::PlayFade() {
  static constexpr const char* kOperation = "TellarionShow::PlayFade";
  const bool first = first_item_;
  Cursor fade = cursor_;
  Cursor b = FindB();
  const bool no_b = b == list_->end();
  if (!no_b && b->type != kContentPicture && b->type != kContentColour) return true;
  const bool b_missing = !no_b && !IsPresent(*b);
  if (b_missing && !is_player_) {
    cursor_ = b;
    cursor_index_ = IndexOf(b);
    return Missing(kOperation, "Invalid graphic file:  ", b->main_file());
  }
  ItemSound sound = ReadSound(*fade);
  const double speed = detail::Double(*fade, property::kSpeed);
  if (!no_b) {
    cursor_ = b;
    cursor_index_ = IndexOf(b);
    if (b == list_->begin()) engine_->CommandLine("PrintStatus");
  }
  auto back_on_fade = [&]() {
    cursor_ = fade;
    cursor_index_ = IndexOf(fade);
    return false;
  };
  // With no B, or with B missing in the player, both flags are false and the fade goes to black.
  const bool b_picture = !no_b && !b_missing && b->type == kContentPicture;
  const bool b_colour = !no_b && !b_missing && b->type == kContentColour;
  int gfx_b = 0;
  if (b_picture) {
    if (Stopping()) return NotAborted();
    HRESULT result = engine_->cmdGraphicsLoadFile(b->main_file().c_str(), detail::Double(*b, property::kScale),
                                                  detail::Double(*b, property::kX),
                                                  detail::Double(*b, property::kY), 0, &gfx_b);
    if (result < 0)
      return Failed(result, kOperation, false, false, detail::FileNotOpenedText(result, {b->main_file()}));
  }
  vireo::FadeFXInfo info{};
  info.size = sizeof info;
  engine_->cmdGetColorFadeFXinfo(speed, &info);
  const double setup = info.setupDuration;
  if (pending_wait_ != 0.0) {
    // The fade's own set-up time counts towards the previous item's time on screen.
    if (Stopping()) return NotAborted();
    // A pending wait of 3 with a set-up of 0.5 leaves 2.5 to wait; a set-up longer than the
    // pending wait leaves none. The pending wait is then cleared so that it is not served a second
    // time.
    double wait = pending_wait_ - setup;
    if (wait > 0.0) engine_->cmdTimerWait(wait);
    pending_wait_ = 0.0;
  }
  const double d = sound.delay;
  const double span = info.estimatedDuration + setup;
  const double requested = info.requestedDuration;
  // The same stretch as in PlayDVE, but over a span that includes the set-up: with requested 2,
  // estimated 2.5 and set-up 0.5 the span is 3, so a delay of 1 becomes 1.5 and a delay of 3
  // becomes 4.
  const double fade_delay = d > 0.0 && d < requested ? span * d / requested : span + d - requested;
  if (!PlayItemSound(sound, fade_delay, kOperation)) return back_on_fade();
  ItemSound b_sound;
  const bool f_has_sound = !sound.file.empty();
  if (!no_b) {
    b_sound = ReadSound(*b);
    if (!f_has_sound && !PlayItemSound(b_sound, span + b_sound.delay, kOperation)) return false;
  }
  if (Stopping()) return NotAborted();
  HRESULT result = 0;
  if (b_picture) {
    // The walk's first item has no earlier item to cross-fade from, so its picture comes up from
    // black.
    result = first ? engine_->cmdEffectsFadeFromColor(gfx_b, 0, 0, 0, speed)
                   : engine_->cmdEffectsCrossFade(gfx_b, speed);
    if (result < 0) {
      Failed(result, kOperation, false, false);
      return back_on_fade();
    }
    if (Stopping()) return NotAborted();
    if (result = engine_->cmdGraphicsFree(gfx_b); result < 0) return Failed(result, kOperation, false, false);
  } else {
    int red = 0, green = 0, blue = 0;
    if (b_colour) ReadColour(*b, &red, &green, &blue);
    if (Stopping()) return NotAborted();
    result = engine_->cmdEffectsFadeToColor(red, green, blue, speed);
    if (result < 0) {
      Failed(result, kOperation, false, false);
      return back_on_fade();
    }
  }
  if (f_has_sound && !no_b && !PlayItemSound(b_sound, b_sound.delay, kOperation)) return false;
  if (!no_b && !ItemWait(*b, kOperation)) return false;
  if (Stopping()) return NotAborted();
  return true;
}

}  // namespace tellarion
