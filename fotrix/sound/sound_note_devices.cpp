/*
 * Sets up the recorder's format, guards the note player against overlapping starts, and reads or
 * sets the wave output volume through a device opened briefly for each call.
 */
#include "sound/sound_note_devices.h"

namespace fotrix {
namespace {

// Both channels at one level, as the device takes it.
DWORD BothChannels(std::uint8_t volume) { return DWORD(volume) * 0x01010101u; }

// The format the volume calls open the output with: 8-bit mono at 44100 samples a second.
WAVEFORMATEX VolumeProbeFormat() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = 44100;
  // Follows from the other values, as PCM requires: 44100 samples of one 8-bit channel make 44100
  // bytes a second, and one block is one byte.
  format.nAvgBytesPerSec = 44100;
  format.nBlockAlign = 1;
  format.wBitsPerSample = 8;
  return format;
}

}  // namespace

WaveRecorder::WaveRecorder() {
  SetSampleRate(kSamplesPerSecond);
  SetChannels(1);
  SetBitsPerSample(16);
  // At 44000 samples of two bytes, a second takes 88000 bytes, so one buffer holds about 727 ms.
  SetBufferSize(kBufferBytes);
  SetTickInterval(kTickPeriodMs);
}

HRESULT WaveRenderer::Start(const std::string& path, HWND window, UINT message) {
  // Checked first, so that a refused start does not cut off a sound played by PlaySound.
  if (player_.busy()) return E_FAIL;
  PlaySoundA(nullptr, nullptr, SND_PURGE);
  return player_.Start(path, window, message);
}

int WaveRenderer::SetVolume(std::uint8_t volume) {
  if (player_.busy()) player_.OverrideVolume(volume);
  return 0;
}

bool SetWaveOutVolume(std::uint8_t volume) {
  const WAVEFORMATEX format = VolumeProbeFormat();
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return false;
  // The volume byte is repeated in all four bytes, so 0x80 gives 0x80808080: 0x8080 for the left
  // channel in the low word and the same for the right. The result is kept so that the device is
  // closed before returning.
  const bool set = waveOutSetVolume(device, BothChannels(volume)) == MMSYSERR_NOERROR;
  waveOutClose(device);
  return set;
}

DWORD GetWaveOutVolume() {
  const WAVEFORMATEX format = VolumeProbeFormat();
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return 0;
  DWORD volume = 0;
  // A failed read gives 0, which a caller cannot tell from a muted output.
  if (waveOutGetVolume(device, &volume) != MMSYSERR_NOERROR) volume = 0;
  waveOutClose(device);
  return volume;
}

}  // namespace fotrix
