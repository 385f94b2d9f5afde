// The program's sounds outside a show: interface clicks through the wave player, previews of an
// item's sound, a narration, a bin sound or the test sound through the engine's overlay on a
// short-lived sound thread, the volume control program, and the length probe of a sound file.
#include <cerrno>
#include <cstring>
#include <string>

#include "mainwindow/main_commands.h"
#include "program/tellarion_program.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "vireo/engine.h"
#include "win/com.h"
#include "win/crt.h"
#include "win/errors.h"
#include "win/mmsystem.h"
#include "win/process.h"
#include "win/timing.h"
#include "win/thread.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {
namespace {

constexpr const char* kSoundSource = "tlraudio";
constexpr int kReadable = 4;

// The interface sounds by kind.
constexpr const char* kInterfaceSounds[] = {
    "Config\\BinButtons.wav",   "Config\\BinNavigateButtons.wav", "Config\\PlaybackButtons.wav",
    "Config\\ShowButtons.wav",  "Config\\StoryboardButtons.wav",  "Config\\SlideLeft.wav",
    "Config\\SlideRight.wav",   "Config\\PickUp.wav",             "Config\\Drop.wav",
};

void PostSoundEnded(HWND main) {
  if (main != nullptr) PostMessageA(main, WM_COMMAND, kCommandSoundEnded, 0);
}

}  // namespace

// The engine plays the overlay and the thread waits for its end (or an abort), then leaves the
// engine's audio output again. It only reads the request and clears flags; the UI thread hears of
// the end through command 1037.
void TellarionProgram::SoundPlayingThread(void*) {
  TellarionProgram* program = Current();
  if (program == nullptr) return;
  program->sound_thread_running = true;
  const char* function = "TellarionProgram::SoundPlayingThread";
  const HRESULT com = CoInitialize(nullptr);
  if (FAILED(com)) {
    program->ReportError(com, function, kSoundSource, 47, nullptr, true, false, false);
    program->test_sound_busy = program->sound_busy = program->bin_sound_preview = false;
    program->sound_thread_running = false;
    return;
  }
  IVireoEngine* engine = program->playback() != nullptr ? program->playback()->engine() : nullptr;
  if (engine != nullptr) {
    const HRESULT played = engine->cmdAudioPlayOverlay(program->sound_path.c_str(), program->sound_volume,
                                                       program->sound_balance, 0.0);
    if (FAILED(played)) {
      char detail[600];
      std::snprintf(detail, sizeof detail, "Failure in cmdAudioPlayOverlay (%.260s, %lf, %lf, 0.0)",
                    program->sound_path.c_str(), program->sound_volume, program->sound_balance);
      program->ReportError(played, function, kSoundSource, 74, detail, true, false, false);
    } else {
      engine->cmdAudioWaitForOverlay();
    }
    const HRESULT stopped = engine->StopPlayMode(1);
    if (FAILED(stopped))
      program->ReportError(stopped, function, kSoundSource, 87, "Failure in StopPlayMode", true, false, false);
  }
  program->test_sound_busy = program->sound_busy = program->bin_sound_preview = false;
  CoUninitialize();
  PostSoundEnded(program->main_hwnd());
  program->sound_thread_running = false;
}

// One preview at a time: the caller has checked the busy flags; a thread still finishing the
// last preview (after a stop) also holds the next one back. Without a thread the sound plays in
// the calling thread.
bool TellarionProgram::StartPreview(const std::string& path, double volume, double balance, std::atomic<bool>& busy,
                                    int line, const char* function) {
  if (sound_thread_running) return true;
  sound_path = path;
  sound_volume = volume;
  sound_balance = balance;
  busy = true;
  sound_thread_running = true;
  if (_beginthread(&TellarionProgram::SoundPlayingThread, 0, nullptr) != std::uintptr_t(-1)) return true;
  sound_thread_running = false;
  ReportError(errno, function, kSoundSource, line, "_beginthread () failed.", false, false, false);
  IVireoEngine* engine = playback_ != nullptr ? playback_->engine() : nullptr;
  if (engine == nullptr) {
    busy = false;
    return false;
  }
  if (FAILED(engine->cmdAudioPlayOverlay(path.c_str(), volume, balance, 0.0))) {
    engine->StopPlayMode(1);
    busy = false;
    return false;
  }
  engine->cmdAudioWaitForOverlay();
  const bool stopped = SUCCEEDED(engine->StopPlayMode(1));
  busy = false;
  return stopped;
}

void TellarionProgram::EndSoundThread() {
  if (!sound_thread_running) return;
  if (IVireoEngine* engine = playback_ != nullptr ? playback_->engine() : nullptr; engine != nullptr) engine->cmdAbort();
  while (sound_thread_running) Sleep(1);
}

void TellarionProgram::AudioTest() {
  if (playback_ == nullptr || playback_->engine() == nullptr) return;
  if (test_sound_busy || sound_busy || narration_active) return;
  // The interface player is discarded; its destructor waits for its thread.
  if (interface_player != nullptr) interface_player->Stop();
  interface_player.reset();
  StartPreview(ProgramFolderFile("config\\AudioTest8.wav"), 1.0, 0.5, test_sound_busy, 200,
               "TellarionShow::AudioTest");
}

std::string TellarionProgram::CurrentSoundFile(bool must_open) {
  ShowObject* object = GetCurrentObject();
  std::string file;
  if (object == nullptr || !object->GetStringProperty(property::kSoundFilename, &file)) return {};
  const std::size_t slash = file.find_last_of("\\/:");
  if (file.empty() || (slash != std::string::npos && slash + 1 == file.size())) return {};
  if (must_open && _access(file.c_str(), kReadable) != 0) return {};
  return file;
}

void TellarionProgram::SoundPlay() {
  if (test_sound_busy || sound_busy) return;
  if (narration_pending) {
    StartPreview(recorded_sounds_folder() + narration_temp_name, 1.0, 0.5, sound_busy, 269,
                 "TellarionShow::SoundPlay");
    return;
  }
  const std::string file = CurrentSoundFile(false);
  if (file.empty()) return;
  ShowObject* object = GetCurrentObject();
  double balance = 0.5;
  double volume = 0.5;
  if (!object->GetDoubleProperty(property::kBalance, &balance)) balance = 0.5;
  if (!object->GetDoubleProperty(property::kVolume, &volume)) volume = 0.5;
  StartPreview(file, volume, balance, sound_busy, 269, "TellarionShow::SoundPlay");
}

bool TellarionProgram::SoundPlayFile(const std::string& path) {
  if (test_sound_busy || sound_busy) return true;
  return StartPreview(path, 1.0, 0.5, sound_busy, 308, "TellarionShow::SoundPlay");
}

void TellarionProgram::StopAllSounds() {
  if (interface_player != nullptr && interface_player->busy()) interface_player->Stop();
  if (narration_recorder != nullptr && narration_recorder->busy()) narration_recorder->Stop();
  if (test_sound_busy || sound_busy) {
    IVireoEngine* engine = playback_ != nullptr ? playback_->engine() : nullptr;
    if (engine != nullptr) engine->cmdAbort();
  }
  narration_active = sound_busy = test_sound_busy = bin_sound_preview = false;
  PostSoundEnded(main_hwnd());
}

void TellarionProgram::InterfaceSoundEnded() {
  // The click of a button pressed while a recording or a preview runs must not end them; the
  // player only has its finished thread joined.
  if (interface_player != nullptr && !interface_player->busy()) interface_player->Stop();
}

void TellarionProgram::PlayInterfaceSound(int kind) {
  if (kind < 0 || kind >= int(std::size(kInterfaceSounds))) return;
  const std::string path = ProgramFolderFile(kInterfaceSounds[kind]);
  if (_access(path.c_str(), kReadable) != 0) return;
  if (interface_player == nullptr) interface_player = std::make_unique<norv::foundation::wave::WavePlayer>();
  // A sound still playing goes on; the new one is dropped.
  interface_player->Start(path, main_hwnd(), kMessageSoundEnded);
}

void TellarionProgram::AudioSettings() {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION started{};
  char command_line[] = "SNDVOL32";
  if (!CreateProcessA(nullptr, command_line, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS,
                      nullptr, nullptr, &startup, &started)) {
    ReportError(HRESULT(GetLastError()), "TellarionProgram::AudioSettings", kSoundSource, 169, nullptr, true, false,
                false);
    return;
  }
  // Only the last volume control's handles are kept.
  if (volume_process.process != nullptr) CloseHandle(volume_process.process);
  if (volume_process.thread != nullptr) CloseHandle(volume_process.thread);
  volume_process = {started.hProcess, started.hThread, started.dwProcessId, started.dwThreadId};
}

int TellarionProgram::GetSoundSeconds() {
  const std::string file =
      narration_pending ? recorded_sounds_folder() + narration_temp_name : CurrentSoundFile(true);
  if (file.empty()) return 0;
  std::string name = file;
  HMMIO mmio = mmioOpenA(name.data(), nullptr, MMIO_READ);
  if (mmio == nullptr) return 0;
  int seconds = 0;
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  MMCKINFO chunk{};
  chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  WAVEFORMATEX format{};
  MMCKINFO data{};
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (mmioDescend(mmio, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR &&
      mmioDescend(mmio, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR &&
      mmioRead(mmio, reinterpret_cast<char*>(&format), 16) == 16 && mmioAscend(mmio, &chunk, 0) == MMSYSERR_NOERROR &&
      mmioDescend(mmio, &data, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR && format.nAvgBytesPerSec != 0) {
    const DWORD rate = format.nAvgBytesPerSec;
    seconds = int(data.cksize / rate + (data.cksize % rate >= rate / 2 ? 1 : 0));
  }
  mmioClose(mmio, 0);
  return seconds;
}

}  // namespace tellarion::app
