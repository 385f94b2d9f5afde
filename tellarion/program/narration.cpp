// Narration: the record button records from the sound input into a temporary file that becomes
// the current item's sound at once; moving on keeps it under a name made from the item's
// picture. The recorder's thread only posts its news; the UI thread updates the property panel,
// and only while it exists.
#include <cstdio>
#include <string>

#include "ctlkit/control.h"
#include "mainwindow/main_commands.h"
#include "program/tellarion_program.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/crt.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/timing.h"
#include "win/user.h"

namespace tellarion::app {
namespace {

constexpr DWORD kButtonDown = 0x1;
// Eleven attempts have ten pauses of 10 ms between them, so KeepNarration waits roughly 100 ms or
// a little more before it gives up.
constexpr int kRenameAttempts = 11;
constexpr DWORD kRenamePauseMs = 10;

// At 16 bits the first format makes 22050 * 2 * 2 = 88200 bytes a second and the second 22050, a
// quarter of that. The buffer sizes shrink in the same proportion, so a buffer spans about the
// same time in both.
struct NarrationFormat {
  DWORD samples_per_second;
  WORD channels;
  DWORD half_bytes;
};
// By narration quality: music, narration.
constexpr NarrationFormat kFormats[] = {{22050, 2, 32767}, {11025, 1, 8191}};

// Runs on the record thread: it tells the main window and touches nothing else.
class NarrationListener final : public norv::foundation::wave::WaveRecorderListener {
 public:
  void OnRecordingFinished(norv::foundation::wave::WaveRecorder*) override { Post(kMessageNarrationFinished); }
  void OnRecordingTick(norv::foundation::wave::WaveRecorder*) override { Post(kMessageNarrationTick); }

 private:
  // Posting returns without waiting for the UI thread, so recording is not held up by it. With no
  // program or no main window the news is dropped.
  static void Post(UINT message) {
    TellarionProgram* program = TellarionProgram::Current();
    if (program != nullptr && program->main_hwnd() != nullptr) PostMessageA(program->main_hwnd(), message, 0, 0);
  }
};

// The folder is cut off before the dot is looked for, so a dot in a folder name is not taken for
// an extension: "C:\a.b\cat" gives "cat", and "C:\pics\cat.old.jpg" gives "cat.old".
std::string FileStem(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

// The recorder and its listener are made on first use and kept for later recordings. A recording
// still running is stopped before the settings change.
bool TellarionProgram::StartNarration() {
  if (narration_recorder == nullptr) narration_recorder = std::make_unique<norv::foundation::wave::WaveRecorder>();
  if (narration_recorder->busy()) narration_recorder->Stop();
  if (narration_listener == nullptr) narration_listener = std::make_unique<NarrationListener>();
  // A quality other than 1 falls back to the first format, so an unexpected setting cannot index
  // past the table.
  const NarrationFormat& format = kFormats[narration_quality == 1 ? 1 : 0];
  narration_recorder->SetSampleRate(format.samples_per_second);
  narration_recorder->SetChannels(format.channels);
  narration_recorder->SetBitsPerSample(16);
  narration_recorder->SetBufferSize(format.half_bytes);
  narration_recorder->SetTickInterval(100);
  // KeepNarration and NarrationFileInUse join the same two parts in the same way, and the latter
  // compares the result as text, so the three must change together.
  const std::string path = recorded_sounds_folder() + narration_temp_name;
  narration_pending = true;
  narration_active = true;
  narration_recorder->Start(path, 0, narration_listener.get());
  recording_start = GetTickCount();
  // The object names the temporary file from the start. Without a current object the recording
  // still runs and the method still returns true.
  if (ShowObject* object = GetCurrentObject(); object != nullptr) {
    object->SetStringProperty(property::kSoundFilename, path.c_str());
    object->CheckSoundFileStatus();
  }
  return true;
}

// Returns false when there is no current object or the file could not be moved.
bool TellarionProgram::KeepNarration() {
  ShowObject* object = GetCurrentObject();
  if (object == nullptr) return false;
  const std::string source = recorded_sounds_folder() + narration_temp_name;
  const std::string stem = recorded_sounds_folder() + "\\" + FileStem(object->main_file()) + "_";
  std::string target;
  // Takes the first number whose file is not found: for a picture cat.jpg that is cat_1.wav, or
  // cat_3.wav when the first two exist. MoveFileA refuses an existing target, so a file that
  // appears after this check is not overwritten.
  for (int n = 1;; ++n) {
    target = stem + std::to_string(n) + ".wav";
    if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) break;
  }
  // The record thread may still hold the file for a moment after its stop.
  bool moved = false;
  for (int attempt = 0; attempt < kRenameAttempts && !moved; ++attempt) {
    if (attempt > 0) Sleep(kRenamePauseMs);
    moved = MoveFileA(source.c_str(), target.c_str()) != FALSE;
  }
  if (!moved) {
    const std::string detail = "The recording could not be kept as " + target + "; it stays in " + source + ".";
    ReportError(HRESULT_FROM_WIN32(GetLastError()), "TellarionProgram::KeepNarration", "tlraudio", __LINE__,
                detail.c_str(), true, false, false);
    return false;
  }
  // The property changes only after the move has succeeded; until then the object keeps the name
  // it had, which still leads to the recording if StartNarration set it.
  object->SetStringProperty(property::kSoundFilename, target.c_str());
  object->CheckSoundFileStatus();
  return true;
}

// Looks at the show's own object as well as the numbered ones. Case is ignored, as Windows file
// names do, but the paths must otherwise be spelled alike. Without a show the answer is false.
bool TellarionProgram::NarrationFileInUse() {
  const std::string temp = recorded_sounds_folder() + narration_temp_name;
  auto names_it = [&](ShowObject* object) {
    std::string file;
    return object != nullptr && object->GetStringProperty(property::kSoundFilename, &file) && _stricmp(file.c_str(), temp.c_str()) == 0;
  };
  if (show() == nullptr) return false;
  if (names_it(show()->GetShowObject())) return true;
  for (int i = 0; i < show()->GetObjectCount(); ++i)
    if (names_it(show()->GetObject(i))) return true;
  return false;
}

// Passing 0 with kButtonDown as the mask clears just that state. The active flag is cleared even
// when the panel has gone, since it describes the recording and not the window.
void TellarionProgram::OnNarrationFinished() {
  if (property_window != nullptr) {
    for (INorvControl* button : {property_slots.play_button, property_slots.record_button})
      if (button != nullptr) button->SetState(0, kButtonDown);
  }
  narration_active = false;
}

void TellarionProgram::OnNarrationTick() {
  if (property_window == nullptr || property_slots.sound_length_box == nullptr) return;
  // Whole seconds are split into hours, minutes and seconds: 3725400 ms gives 3725 s, shown as
  // 1:02:05.
  const int seconds = int((GetTickCount() - recording_start) / 1000);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
  property_slots.sound_length_box->SetText(text);
  property_slots.sound_length_box->Invalidate(nullptr, FALSE);
}

}  // namespace tellarion::app
