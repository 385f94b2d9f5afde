// The rules every item operation shares (checkpoints, engine failures, missing files, item
// sounds, waits) and the picture and colour items.
#include <iterator>
#include <utility>

#include "play/show_player.h"
#include "play/show_player_detail.h"
#include "tellarion/result_codes.h"
#include "win/file.h"

namespace tellarion {

// Gives text only for the result that says a file could not be opened, and an empty string
// otherwise, so callers can pass it along with any failure. The files are tried in order and the
// first that does not open is named; if all of them open now, the first in the list is named.
std::string detail::FileNotOpenedText(HRESULT result, const std::vector<std::string>& files) {
  if (result != HRESULT(codes::kEngineFileNotOpened) || files.empty()) return {};
  const std::string* named = &files.front();
  for (const std::string& file : files) {
    // Sharing both reading and writing keeps a file that is merely in use elsewhere from being
    // blamed.
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
      named = &file;
      break;
    }
    CloseHandle(handle);
  }
  return "Unable to open file:  " + *named;
}

// Returns false in every case, so that an operation can record the failure and leave in one
// statement.
bool ShowPlayer::Failed(HRESULT result, const char* operation, bool on_sound, bool in_header,
                        const std::string& detail) {
  last_result_ = result;
  host_->QueueReport(result, operation, detail);
  failed_on_sound_ = on_sound;
  failed_in_header_ = in_header;
  return false;
}

// Also returns false in every case, but goes through ReportError, where Failed uses QueueReport.
bool ShowPlayer::Missing(const char* operation, const char* text, const std::string& path) {
  last_result_ = HRESULT(codes::kInvalidContentFile);
  host_->ReportError(HRESULT(codes::kInvalidContentFile), operation, text + path);
  failed_on_sound_ = false;
  failed_in_header_ = false;
  return false;
}

bool ShowPlayer::IsPresent(ShowObject& item) {
  // The disk is checked only while the status is unknown. A file that appears or vanishes later
  // goes unnoticed until the status is set back.
  if (item.file_status == kStatusUnknown) item.CheckFileStatus();
  return item.file_status == kStatusPresent;
}

bool ShowPlayer::ReadColour(const ShowObject& item, int* red, int* green, int* blue) {
  ShowContentFile colour;
  // On failure the three outputs are left untouched, so the caller has to choose the colour
  // itself.
  if (!colour.Load(item.main_file().c_str())) return false;
  *red = colour.Red;
  *green = colour.Green;
  *blue = colour.Blue;
  return true;
}

ShowPlayer::ItemSound ShowPlayer::ReadSound(ShowObject& item) {
  ItemSound sound;
  item.GetStringProperty(property::kSoundFilename, &sound.file);
  // A name without a base name, such as a bare folder, counts as no sound at all and not as a
  // missing one.
  if (!HasBaseName(sound.file)) sound.file.clear();
  if (!sound.file.empty()) {
    if (item.sound_file_status == kStatusUnknown) item.CheckSoundFileStatus();
    sound.present = item.sound_file_status == kStatusPresent;
  }
  // A stored delay counts only while the delay is switched on.
  sound.delay = detail::Bool(item, property::kDelayEnable) ? detail::Double(item, property::kDelay) : 0.0;
  sound.balance = detail::Double(item, property::kBalance);
  sound.volume = detail::Double(item, property::kVolume);
  return sound;
}

bool ShowPlayer::MissingSound(const ItemSound& sound, const char* operation) {
  if (is_player_) return true;  // the player leaves a missing sound out
  last_result_ = HRESULT(codes::kInvalidContentFile);
  host_->QueueReport(HRESULT(codes::kInvalidContentFile), operation, "Invalid audio file:  " + sound.file);
  failed_on_sound_ = true;
  return false;
}

// True means the item may go on, which includes sounds being off, the item having none, and the
// player passing over a missing file.
bool ShowPlayer::PlayItemSound(const ItemSound& sound, double delay, const char* operation) {
  if (!SoundsPlayed() || sound.file.empty()) return true;
  if (Stopping()) return NotAborted();
  if (!sound.present) return MissingSound(sound, operation);
  HRESULT result = engine_->cmdAudioPlayOverlay(sound.file.c_str(), sound.volume, sound.balance, delay);
  if (result < 0) return Failed(result, operation, true, false, "Invalid audio file:  " + sound.file);
  return true;
}

// Serves the duration left by the previous item's ItemWait. False means only that the play is
// stopping; the wait is cleared once issued, so it is never served twice.
bool ShowPlayer::PendingWait() {
  if (pending_wait_ == 0.0) return true;
  if (Stopping()) return false;
  engine_->cmdTimerWait(pending_wait_);
  pending_wait_ = 0.0;
  return true;
}

bool ShowPlayer::ItemWait(ShowObject& item, const char* operation) {
  // Three outcomes. An item with a duration of 5 starts the timer and leaves 5.0 in pending_wait_
  // for the next item. One without a duration lets the play go on at once. One that waits for
  // input, or any item under manual advance, pauses the play.
  if (!detail::Bool(item, property::kWaitForInput) && !manual_advance_) {
    double duration = detail::Double(item, property::kDuration);
    if (detail::Bool(item, property::kDurationEnable) && duration > 0.0) {
      if (Stopping()) return NotAborted();
      HRESULT result = engine_->cmdTimerStart();
      if (result < 0) return Failed(result, operation, false, false);
      pending_wait_ = duration;
    }
    return true;
  }
  // Stays set after this item, so the items that follow pause as well, even those with a duration.
  manual_advance_ = true;
  play_command_ = kPlayWait;
  command_pending_ = true;
  paused_ = true;
  if (request_.play_from) host_->SelectStoryboardItem(IndexOf(cursor_));
  return true;
}

// Finds the item after the cursor in play direction, with end() meaning there is none. In a
// looping show of three, forward from the third gives the first and backward from the first gives
// the third; a single looping item gives itself. The cursor must stand on an item.
ShowPlayer::Cursor ShowPlayer::FindB() {
  const bool loop = Loops();
  if (play_direction_ == 0) {
    Cursor next = std::next(cursor_);
    if (next != list_->end()) return next;
    return loop ? list_->begin() : list_->end();
  }
  if (cursor_ != list_->begin()) return std::prev(cursor_);
  return loop ? std::prev(list_->end()) : list_->end();
}

HRESULT ShowPlayer::LoadPicture(ShowObject& item, int* gfx) {
  // A picture loaded ahead serves the first item only. The exchange clears the mark, so the same
  // graphic number is not handed out twice, and a failed early load is returned here like a failed
  // load now.
  if (first_item_ && std::exchange(prepared_.loaded, false)) {
    *gfx = prepared_.gfx;
    return prepared_.result;
  }
  return engine_->cmdGraphicsLoadFile(item.main_file().c_str(), detail::Double(item, property::kScale),
                                      detail::Double(item, property::kX), detail::Double(item, property::kY), 0,
                                      gfx);
}

bool ShowPlayer::PlayPicture() {
  static constexpr const char* kOperation = "TellarionShow::PlayPicture";
  ShowObject& item = *cursor_;
  const bool present = IsPresent(item);
  // Only the player carries on without the picture; it then shows black for the item's time and
  // still plays its sound.
  if (!present && !is_player_) return Missing(kOperation, "Invalid graphic file:  ", item.main_file());
  ItemSound sound = ReadSound(item);
  int gfx = 0;
  if (Stopping()) return NotAborted();
  if (present) {
    // Loaded before the previous item's wait is served, so the picture is ready when that wait
    // ends.
    HRESULT result = LoadPicture(item, &gfx);
    if (result < 0)
      return Failed(result, kOperation, false, false, detail::FileNotOpenedText(result, {item.main_file()}));
  }
  HRESULT shown = 0;
  // The first item of a run fades in from black and its sound follows the fade command. Later
  // items, and items played singly, serve the pending wait, start the sound and then cut.
  if (first_item_ && !request_.single_items) {
    if (Stopping()) return NotAborted();
    shown = present ? engine_->cmdEffectsFadeFromColor(gfx, 0, 0, 0, detail::kFadeInSeconds)
                    : engine_->cmdEffectsCutToColor(0, 0, 0);
    if (shown < 0) return Failed(shown, kOperation, false, false);
    if (!PlayItemSound(sound, sound.delay, kOperation)) return false;
  } else {
    if (!PendingWait()) return NotAborted();
    if (!PlayItemSound(sound, sound.delay, kOperation)) return false;
    if (Stopping()) return NotAborted();
    shown = present ? engine_->cmdEffectsCutToGraphic(gfx) : engine_->cmdEffectsCutToColor(0, 0, 0);
    if (shown < 0) return Failed(shown, kOperation, false, false);
  }
  if (present) {
    if (Stopping()) return NotAborted();
    if (HRESULT result = engine_->cmdGraphicsFree(gfx); result < 0) return Failed(result, kOperation, false, false);
  }
  if (!ItemWait(item, kOperation)) return false;
  if (Stopping()) return NotAborted();
  return true;
}

bool ShowPlayer::PlayColor() {
  static constexpr const char* kOperation = "TellarionShow::PlayColor";
  ShowObject& item = *cursor_;
  const bool present = IsPresent(item);
  if (!present && !is_player_) return Missing(kOperation, "Invalid color file:  ", item.main_file());
  int red = 0, green = 0, blue = 0;
  // An unreadable colour file is shown as black and does not end the play.
  if (present && !ReadColour(item, &red, &green, &blue)) red = green = blue = 0;
  const bool black = red == 0 && green == 0 && blue == 0;
  ItemSound sound = ReadSound(item);
  HRESULT shown = 0;
  if (first_item_ && !request_.single_items) {
    // The sound is ordered before the fade here, so the fade's length is added to its delay: a
    // delay of 2 becomes 2 + kFadeInSeconds.
    if (!PlayItemSound(sound, sound.delay + detail::kFadeInSeconds, kOperation)) return false;
    if (Stopping()) return NotAborted();
    // The fade is kept for colours other than black.
    shown = black ? engine_->cmdEffectsCutToColor(0, 0, 0)
                  : engine_->cmdEffectsFadeToColor(red, green, blue, detail::kFadeInSeconds);
  } else {
    if (!PendingWait()) return NotAborted();
    if (!PlayItemSound(sound, sound.delay, kOperation)) return false;
    if (Stopping()) return NotAborted();
    shown = engine_->cmdEffectsCutToColor(red, green, blue);
  }
  if (shown < 0) return Failed(shown, kOperation, false, false);
  if (!ItemWait(item, kOperation)) return false;
  if (Stopping()) return NotAborted();
  return true;
}

}  // namespace tellarion
