// The control's sound recorder and player: sound notes are recorded as PCM mono 16-bit at 44000
// samples a second in two 64000-byte buffers, and played back, each on a worker thread that
// never outlives its object (a stop resets the device and joins the thread). Both are the
// authoring program's wave pieces set up for the control.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/wave_io.h"
#include "win/mmsystem.h"
#include "win/user.h"

namespace fotrix {

// The PCM player and recorder the capture control shares with the show programs.
namespace wave = norv::foundation::wave;

// Start(path, limit in ms (0 none), listener): the limit is counted in whole buffers, so that
// 1000 ms records one. The listener's tick comes after every buffer.
class WaveRecorder : public wave::WaveRecorder {
 public:
  static constexpr DWORD kSamplesPerSecond = 44000;
  static constexpr DWORD kBufferBytes = 64000;
  static constexpr DWORD kTickPeriodMs = 500;

  WaveRecorder();
};

// Plays one sound note at a time and posts the message to the window when it ends. Sounds that
// PlaySound plays are cut off first.
class WaveRenderer {
 public:
  // E_FAIL while a note plays or when no thread can be made.
  HRESULT Start(const std::string& path, HWND window, UINT message);
  // Ends the note and waits for the thread.
  HRESULT Stop() { return player_.Stop(); }
  // The note's volume (0..255 on both channels), only while a note plays. Always 0.
  int SetVolume(std::uint8_t volume);
  bool busy() const { return player_.busy(); }

 private:
  wave::WavePlayer player_;
};

// The wave output's volume (0..255 on both channels), through a device opened for the call.
// False, or 0 read, when no device opens.
bool SetWaveOutVolume(std::uint8_t volume);
DWORD GetWaveOutVolume();

}  // namespace fotrix
