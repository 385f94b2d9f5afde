// The walk over a show's items and the header and trailer around it.
#include "play/show_player.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "play/show_player_detail.h"
#include "tellarion/result_codes.h"
#include "win/timing.h"

namespace tellarion {

ShowPlayer::ShowPlayer(IVireoEngine* engine, PlayHost* host) : engine_(engine), host_(host) {}

// The command is stored before command_pending_ is raised, so a walk that sees the flag also finds
// the new command. First, last and wait leave the direction as it was.
bool ShowPlayer::SetPlayCommand(int command) {
  play_command_ = command;
  paused_ = command == kPlayWait;
  if (command == kPlayBackPage || command == kPlayBack) play_direction_ = 1;
  if (command == kPlayNext || command == kPlayNextPage) play_direction_ = 0;
  command_pending_ = true;
  return true;
}

void ShowPlayer::Abort() {
  // The exchange lets only one call through for each running play, and a call with no play running
  // does nothing.
  if (!show_playing_.exchange(false)) return;
  // Set before the engine is told, so that the walk finds Stopping() true when its engine command
  // returns.
  abort_requested_ = true;
  engine_->cmdAbort();
}

int ShowPlayer::NextPlayStep() {
  // The user's command ends the wait, and so does a stop or an abort from any state.
  while (play_command_ == kPlayWait && !Stopping()) Sleep(10);
  if (Stopping()) return kPlayStop;
  // The exchange uses a command up once. Later items follow the direction it left behind: after a
  // single kPlayBack the walk keeps going back until another command turns it.
  if (command_pending_.exchange(false)) return play_command_;
  return play_direction_ == 0 ? kPlayNext : kPlayBack;
}

bool ShowPlayer::Loops() const {
  bool loop = ShowObject::Defaults().Loop;
  if (request_.show_object != nullptr) request_.show_object->GetBoolProperty(property::kLoop, &loop);
  return loop;
}

int ShowPlayer::IndexOf(Cursor it) const {
  return static_cast<int>(std::distance(list_->begin(), it));
}

// Runs in one of two ways: a step-through plays its picture or colour and then the effect, without
// header or loop; any other play goes through the header and then item by item. The request's list
// is used in place, not copied, so it must outlive the play.
bool ShowPlayer::PlayShowObjects(const PlayRequest& request) {
  request_ = request;
  list_ = request.items;
  // Each play answers for itself: a failure of the one before does not count against it.
  last_result_ = S_OK;
  failed_on_sound_ = false;
  failed_in_header_ = false;
  // An abort made before the play still counts, which is why the flag is not reset here;
  // ResetForPlay does that beforehand.
  if (list_ == nullptr || list_->empty() || abort_requested_) return false;
  show_playing_ = true;
  manual_advance_ = request.play_from;
  pending_wait_ = 0.0;
  play_direction_ = 0;
  paused_ = false;
  command_pending_ = false;
  first_item_ = true;
  play_command_ = kPlayNext;
  const bool loop = Loops();
  bool failed = false;
  bool stopped = false;

  // The last item's remaining wait has no following item to serve it, so it is served here, before
  // the trailer. An engine failure kept in last_result_ skips the trailer.
  auto finish = [&]() {
    if (pending_wait_ != 0.0) {
      if (Stopping()) return NotAborted();
      engine_->cmdTimerWait(pending_wait_);
      pending_wait_ = 0.0;
    }
    if (last_result_ >= 0) PlayTrailer();
    show_playing_ = false;
    return !failed;
  };

  if (request.step_through) {
    cursor_ = list_->begin();
    cursor_index_ = 0;
    manual_advance_ = false;
    if (abort_requested_) return false;
    // The item before the effect may be a colour as well as a picture.
    bool shown = cursor_->type == kContentColour ? PlayColor() : PlayPicture();
    failed = !shown || !StepThroughEffect();
    if (Stopping()) return NotAborted();
    return finish();
  }
  if (request.effect_preview && !PrepareEffectPreview()) return Stopping() ? NotAborted() : false;

  cursor_ = list_->begin();
  for (int moved = 0; moved < request.start_index; ++moved) {
    // A start index past the end falls back to the first item: with three items, index 2 starts on
    // the last one and index 5 on the first.
    if (std::next(cursor_) == list_->end()) {
      cursor_ = list_->begin();
      break;
    }
    ++cursor_;
  }
  // Whatever was prepared for an earlier play is forgotten, and the flag is up only around this
  // header, so a PlayHeader call from elsewhere loads nothing ahead.
  prepared_ = PreparedItem{};
  prepare_first_item_ = true;
  const bool header = !abort_requested_ && PlayHeader();
  prepare_first_item_ = false;
  if (!header) return false;
  play_stopped_ = false;

  while (show_playing_) {
    cursor_index_ = IndexOf(cursor_);
    // PrepareFirstItem may already have printed the status. The exchange skips the print just that
    // once, so a show that loops back to its first item prints again.
    if (cursor_ == list_->begin() && !std::exchange(prepared_.status_printed, false))
      engine_->CommandLine("PrintStatus");
    if (abort_requested_) return false;
    // Taking the sum and zeroing it is a single step, so a change added at the same moment is kept
    // for the next item.
    if (double change = balance_change_.exchange(0.0); change != 0.0) AdjustMasterBalance(change);
    if (double change = volume_change_.exchange(0.0); change != 0.0) AdjustMasterVolume(change);
    bool ok = true;
    switch (cursor_->type) {
      case kContentPicture: ok = PlayPicture(); break;
      case kContentColour: ok = PlayColor(); break;
      case kContentFade: ok = PlayFade(); break;
      case kContentEffect: ok = PlayDVE(); break;
      default: break;
    }
    if (!ok) failed = stopped = true;
    first_item_ = false;
    // Looked at before failed, so an item cut short by a stop ends as a stop and not as a failure.
    if (Stopping()) return NotAborted();
    if (failed || stopped) break;
    // The step counts from where the item left the cursor, which after an effect or fade is
    // usually B. Past either end the walk wraps only when the show loops and the list is not a
    // preview or step-through; otherwise it ends.
    switch (NextPlayStep()) {
      case kPlayFirst: cursor_ = list_->begin(); break;
      case kPlayBackPage:
      case kPlayBack:
        if (cursor_ != list_->begin()) --cursor_;
        else if (loop && !request.single_items) cursor_ = std::prev(list_->end());
        else stopped = true;
        break;
      case kPlayNext:
      case kPlayNextPage:
        if (std::next(cursor_) != list_->end()) ++cursor_;
        else if (loop && !request.single_items) cursor_ = list_->begin();
        else stopped = true;
        break;
      case kPlayLast: cursor_ = std::prev(list_->end()); break;
      case kPlayStop: stopped = true; break;
      default: break;
    }
    if (Stopping()) return NotAborted();
    if (stopped) break;
  }
  if (!show_playing_ && abort_requested_) return false;
  if (failed) {
    show_playing_ = false;
    return false;
  }
  return finish();
}

// Expects the list that MakePreviewItems builds for an effect, with the effect second. The handle
// stays loaded, so PlayDVE does not load the file again.
bool ShowPlayer::PrepareEffectPreview() {
  cursor_ = std::next(list_->begin());
  cursor_index_ = 1;
  if (Stopping()) return false;
  static constexpr const char* kOperation = "TellarionShow::PlayShowObjects";
  HRESULT result = engine_->cmdEffectsLoadFile(cursor_->main_file().c_str(), &effect_handle_);
  vireo::EffectInfo info{};
  info.size = sizeof info;
  if (result >= 0) result = engine_->cmdEffectsGetInfo(effect_handle_, &info);
  if (result < 0) {
    last_result_ = result;
    host_->QueueReport(result, kOperation, detail::FileNotOpenedText(result, {cursor_->main_file()}));
    failed_on_sound_ = false;
    failed_in_header_ = false;
    return false;
  }
  if (info.noSourceTable == 0) {
    // The placeholder pictures show what the effect reads: full pictures or wipe masks.
    bool full = (info.sourceTableFlags & 0x7) != 0;
    detail::ReplaceFileName(&list_->front(), full ? "ADVE.jpg" : "AWipe.jpg");
    detail::ReplaceFileName(&list_->back(), full ? "BDVE.jpg" : "BWipe.jpg");
  }
  return true;
}

bool ShowPlayer::PlayHeader() {
  static constexpr const char* kOperation = "TellarionShow::PlayHeader";
  if (request_.single_items) return true;
  // Worked on as a copy, because the request holds the show as const while ReadSound takes an item
  // it may change.
  ShowObject show = request_.show_object != nullptr ? *request_.show_object : ShowObject();
  if (Stopping()) return NotAborted();
  std::int32_t colour = 0;
  show.GetLongProperty(property::kBackgroundColor, &colour);
  // Red sits in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255.
  engine_->cmdGraphicsSetBackgroundColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  // No outside player exists for an external track, so the show's own sound plays instead.
  ItemSound sound = ReadSound(show);
  if (SoundsPlayed() && !sound.file.empty()) {
    if (Stopping()) return NotAborted();
    // A missing sound ends the play only in the authoring program; the player goes on without it.
    if (!sound.present) {
      if (!is_player_) {
        last_result_ = HRESULT(codes::kInvalidContentFile);
        host_->QueueReport(HRESULT(codes::kInvalidContentFile), kOperation, "Invalid audio file:  " + sound.file);
        failed_on_sound_ = true;
        failed_in_header_ = true;
        return false;
      }
    } else {
      bool loop = detail::Bool(show, property::kLoopBackgroundAudio);
      int flags = loop ? 0 : 1;
      bool delayed = detail::Bool(show, property::kDelayEnable) && sound.delay != 0.0;
      HRESULT result = delayed ? engine_->cmdAudioPlayBackgroundEx(sound.file.c_str(), sound.volume,
                                                                  sound.balance, sound.delay, flags)
                               : engine_->cmdAudioPlayBackground(sound.file.c_str(), sound.volume,
                                                                sound.balance, flags);
      if (result < 0) return Failed(result, kOperation, true, true, "Invalid audio file:  " + sound.file);
    }
  }
  if (Stopping()) return NotAborted();
  // The pause is kept to the clock, looking at the stop every 10 ms: a hundred sleeps each a
  // little late would add up to a longer pause than the show's. What the first item needs
  // before it can show is done during the pause, which it does not shorten.
  const ULONGLONG pause = header_pause_ms_ > 0 ? ULONGLONG(header_pause_ms_) : 0;
  const ULONGLONG start = GetTickCount64();
  // The clock is already running, so the load uses up part of the pause: with 1000 ms, a load of
  // 300 leaves 700 to sleep and one of 1200 leaves none.
  if (prepare_first_item_) PrepareFirstItem();
  for (ULONGLONG waited = GetTickCount64() - start; waited < pause && !Stopping(); waited = GetTickCount64() - start)
    Sleep(DWORD(std::min<ULONGLONG>(10, pause - waited)));
  return true;
}

void ShowPlayer::PrepareFirstItem() {
  if (list_ == nullptr || cursor_ == list_->end()) return;
  ShowObject& item = *cursor_;
  // Only a picture's own first command is a load; a missing one is the item's own business.
  if (item.type != kContentPicture || !IsPresent(item)) return;
  if (cursor_ == list_->begin()) {
    engine_->CommandLine("PrintStatus");
    prepared_.status_printed = true;
  }
  if (Stopping()) return;
  // The answer is only kept. A refused load is neither reported here nor does it make the header
  // fail.
  prepared_.result = engine_->cmdGraphicsLoadFile(item.main_file().c_str(), detail::Double(item, property::kScale),
                                                  detail::Double(item, property::kX),
                                                  detail::Double(item, property::kY), 0, &prepared_.gfx);
  prepared_.loaded = true;
}

// Lets overlay sounds end, takes the picture to black, then fades the audio. A play_from play is
// silent and skips both audio steps.
bool ShowPlayer::PlayTrailer() {
  if (Stopping()) return NotAborted();
  if (!request_.play_from) engine_->cmdAudioWaitForOverlay();
  if (!request_.single_items && !list_->empty()) {
    ShowObject& last = list_->back();
    int red = 0, green = 0, blue = 0;
    // A show ending on a colour of 0, 0, 0 is black already. The test looks at the last item of
    // the list, not at the cursor.
    bool black_colour = last.type == kContentColour && ReadColour(last, &red, &green, &blue) &&
                        red == 0 && green == 0 && blue == 0;
    if (last.type != kContentFade && last.type != kContentEffect && !black_colour) {
      if (Stopping()) return NotAborted();
      engine_->cmdEffectsFadeToColor(0, 0, 0, detail::kFadeInSeconds);
    }
  }
  if (Stopping()) return NotAborted();
  if (!request_.play_from) engine_->cmdAudioFadeOut(2.0);
  if (Stopping()) return NotAborted();
  return true;
}

bool ShowPlayer::AdjustMasterBalance(double change) {
  if (!audio_available_) return true;
  double volume = 1.0, balance = 0.5;
  engine_->cmdAudioGetMasterSettings(&volume, &balance);
  // The engine takes both settings together, so the volume goes back as it was read.
  engine_->cmdAudioSetMasterSettings(volume, detail::Clamp01(balance + change));
  return true;
}

bool ShowPlayer::MasterSettings(double* volume, double* balance) {
  // Without audio the caller's two values are left untouched.
  if (!audio_available_) return false;
  return SUCCEEDED(engine_->cmdAudioGetMasterSettings(volume, balance));
}

bool ShowPlayer::AdjustMasterVolume(double change) {
  if (!audio_available_) return true;
  double volume = 1.0, balance = 0.5;
  engine_->cmdAudioGetMasterSettings(&volume, &balance);
  engine_->cmdAudioSetMasterSettings(detail::Clamp01(volume + change), balance);
  return true;
}

}  // namespace tellarion
