// The DirectSound object: the one sound device, its cooperative level and the making of
// buffers. Made by DirectSoundCreate (ready to use) or by class identifier (Initialize first).
#include <atomic>
#include <cstring>

#include "com/builtin_class.h"
#include "dsound/sound_buffer.h"
#include "norv/builtin_modules.h"
#include "win/com.h"

namespace norv::dsound {
namespace {

// A null pointer and a zeroed GUID both select the one device; for any other GUID the callers
// answer DSERR_NODRIVER.
bool is_default_device(const GUID* device) { return !device || *device == GUID{}; }

// Two pieces of state gate the methods: initialized_, and level_, which stays 0 until
// SetCooperativeLevel succeeds. Buffers can be made only once both are set.
class DirectSound final : public com::SingleInterfaceObject<DirectSound, IDirectSound, IID_IDirectSound> {
 public:
  explicit DirectSound(bool initialized) : initialized_(initialized) {}

  HRESULT Initialize(const GUID* device) override {
    if (initialized_) return DSERR_ALREADYINITIALIZED;
    if (!is_default_device(device)) return DSERR_NODRIVER;
    initialized_ = true;
    return DS_OK;
  }

  HRESULT GetCaps(LPDSCAPS caps) override {
    if (!initialized_) return DSERR_UNINITIALIZED;
    if (!caps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    // Clears everything after the leading dwSize, which the caller filled in, so that fields not
    // set below read as zero.
    std::memset(reinterpret_cast<std::uint8_t*>(caps) + sizeof(DWORD), 0, sizeof(DSCAPS) - sizeof(DWORD));
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT |
                    DSCAPS_SECONDARY16BIT;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    return DS_OK;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
    if (!initialized_) return DSERR_UNINITIALIZED;
    // The window is required but not kept. DSSCL_NORMAL is 1, so an accepted level can never be
    // the 0 that CreateSoundBuffer takes as "not set".
    if (!window || level < DSSCL_NORMAL || level > DSSCL_EXCLUSIVE) return DSERR_INVALIDPARAM;
    level_ = level;
    return DS_OK;
  }

  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** buffer, IUnknown* outer) override {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    // The result is nulled before this point, so every failure from here on leaves the caller a
    // null pointer.
    if (!initialized_) return DSERR_UNINITIALIZED;
    if (outer) return DSERR_NOAGGREGATION;
    if (!desc || desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    // SetCooperativeLevel has to succeed first, for the primary buffer as well as for secondary
    // ones.
    if (level_ == 0) return DSERR_INVALIDCALL;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      // The primary buffer has a nominal length and a default format of its own, changed later
      // through SetFormat, so a description that gives either is refused.
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
      // One primary buffer per device object: asking again gives it again.
      if (!primary_) primary_ = new SoundBuffer(&level_);
      // primary_ keeps the reference the buffer was made with and the caller gets one more.
      // Without it, the caller's last Release would delete the buffer while primary_ still pointed
      // at it.
      primary_->AddRef();
      *buffer = primary_;
      return DS_OK;
    }
    // A secondary buffer needs its format up front: the checks below and the SoundBuffer
    // constructor divide the buffer into frames by it.
    if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    if (!audio::is_supported_pcm(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
    // Besides the DirectSound limits, at least one whole frame has to fit, or the buffer would
    // hold no frames to play.
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX ||
        desc->dwBufferBytes < desc->lpwfxFormat->nBlockAlign)
      return DSERR_INVALIDPARAM;
    *buffer = new SoundBuffer(desc->dwFlags, desc->dwBufferBytes, *desc->lpwfxFormat);
    return DS_OK;
  }

  HRESULT GetSpeakerConfig(LPDWORD config) override {
    if (!initialized_) return DSERR_UNINITIALIZED;
    if (!config) return DSERR_INVALIDPARAM;
    *config = DSSPEAKER_STEREO;
    return DS_OK;
  }

  HRESULT Compact() override { return initialized_ ? DS_OK : DSERR_UNINITIALIZED; }
  HRESULT DuplicateSoundBuffer(IDirectSoundBuffer*, IDirectSoundBuffer**) override { return DSERR_UNSUPPORTED; }
  HRESULT SetSpeakerConfig(DWORD) override { return DSERR_UNSUPPORTED; }

 private:
  friend SingleInterfaceObject;
  ~DirectSound() {
    if (primary_) primary_->Release();
  }

  std::atomic<bool> initialized_;
  // Atomic because the primary buffer reads it through a pointer in SetFormat.
  std::atomic<DWORD> level_{0};
  SoundBuffer* primary_ = nullptr;  // the object's own reference to its primary buffer
};

// An object made by class identifier starts uninitialised, and its methods answer
// DSERR_UNINITIALIZED until Initialize is called.
HRESULT create(REFIID riid, void** ppv) { return com::query_new(new DirectSound(false), riid, ppv); }

com::BuiltinClassFactory g_factory(CLSID_DirectSound, &create);

HRESULT get_class_object(REFCLSID clsid, REFIID riid, LPVOID* ppv) { return g_factory.get_class_object(clsid, riid, ppv); }

// S_FALSE tells COM that the module is still in use, so it stays loaded.
HRESULT can_unload_now() { return S_FALSE; }

}  // namespace
}  // namespace norv::dsound

extern "C" HRESULT WINAPI DirectSoundCreate(const GUID* device, LPDIRECTSOUND* sound, IUnknown* outer) {
  if (!sound) return DSERR_INVALIDPARAM;
  *sound = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  // Past this check the object is made ready to use, and a later Initialize on it answers
  // DSERR_ALREADYINITIALIZED.
  if (!norv::dsound::is_default_device(device)) return DSERR_NODRIVER;
  *sound = new norv::dsound::DirectSound(true);
  return DS_OK;
}

extern "C" HRESULT WINAPI DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
  if (!callback) return DSERR_INVALIDPARAM;
  // The null GUID marks the default device, and is_default_device accepts it back. The callback's
  // answer, whether to go on, does not matter after the only entry.
  callback(nullptr, "Primary Sound Driver", "", context);
  return DS_OK;
}

namespace {
const norv::builtin::Exports dsound_exports(
    "DSOUND", {{"DirectSoundCreate", reinterpret_cast<FARPROC>(&DirectSoundCreate)},
               {"DirectSoundEnumerateA", reinterpret_cast<FARPROC>(&DirectSoundEnumerateA)},
               {"DllGetClassObject", reinterpret_cast<FARPROC>(&norv::dsound::get_class_object)},
               {"DllCanUnloadNow", reinterpret_cast<FARPROC>(&norv::dsound::can_unload_now)}});
const norv::builtin::Classes dsound_classes("DSOUND", {CLSID_DirectSound});
}  // namespace
