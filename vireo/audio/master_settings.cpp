// The master volume and balance: the volume of the wave output device, left in the low word.
#include <algorithm>

#include "audio/vsq_audio.h"
#include "win/mmsystem.h"

namespace vireo::audio {
namespace {

constexpr float kFullScale = 65535.0f;

// The wave mapper opened in the least format it takes, for the length of one volume call.
class VolumeDevice {
 public:
  VolumeDevice() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 44100;
    format.nAvgBytesPerSec = 44100;
    format.nBlockAlign = 1;
    format.wBitsPerSample = 8;
    if (waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) device_ = nullptr;
  }
  ~VolumeDevice() {
    if (device_) waveOutClose(device_);
  }
  VolumeDevice(const VolumeDevice&) = delete;
  VolumeDevice& operator=(const VolumeDevice&) = delete;
  HWAVEOUT get() const { return device_; }

 private:
  HWAVEOUT device_ = nullptr;
};

}  // namespace

HRESULT VsqAudio::SetMasterSettings(float volume, float balance) {
  float left = volume;
  float right = volume;
  if (balance > 0.5f) left = (1.0f - balance) * 2.0f * volume;
  else right = balance * 2.0f * volume;
  // Levels outside 0..1 cannot be put into the device's words.
  left = std::clamp(left, 0.0f, 1.0f);
  right = std::clamp(right, 0.0f, 1.0f);
  VolumeDevice device;
  if (!device.get()) return E_FAIL;
  const DWORD level = DWORD(DWORD(kFullScale * right) << 16 | (DWORD(kFullScale * left) & 0xFFFF));
  return waveOutSetVolume(device.get(), level) == MMSYSERR_NOERROR ? S_OK : E_FAIL;
}

HRESULT VsqAudio::GetMasterSettings(float* volume, float* balance) {
  if (volume) *volume = 0.5f;
  if (balance) *balance = 0.5f;
  VolumeDevice device;
  DWORD level = 0;
  if (!device.get() || waveOutGetVolume(device.get(), &level) != MMSYSERR_NOERROR) return E_FAIL;
  const float right = float(level >> 16) / kFullScale;
  const float left = float(level & 0xFFFF) / kFullScale;
  float v = 0.0f, b = 0.5f;
  if (left == 0.0f && right == 0.0f) {
    v = 0.0f;
  } else if (right > left) {
    v = right;
    b = 1.0f - left / (2.0f * right);
  } else {
    v = left;
    b = right / (2.0f * left);
  }
  if (volume) *volume = v;
  if (balance) *balance = b;
  return S_OK;
}

}  // namespace vireo::audio
