/*
 * Turns device codes into the control's errors through a fixed table, and plays the sounds the
 * user assigned to named cues. A cue's wave file is looked up in the current user's sound scheme
 * each time, so a changed choice counts from the next cue.
 */
#include "server/device_errors.h"

#include <string>

#include "fotrix/fotrix_errors.h"
#include "win/mmsystem.h"
#include "win/registry.h"

namespace fotrix {

DeviceErrorText DeviceErrorFor(HRESULT device_code) {
  switch (device_code) {
    case FTX_E_BUSY: return {FTX_CTL_E_BUSY, "Fotrix Busy", true, true};
    case FTX_E_NOTRANSPORT:
    case FTX_E_NOTREADY: return {FTX_CTL_E_HARDWARENOTFOUND, "Fotrix Hardware Not Found", true, true};
    case FTX_E_INVALIDBUFFER: return {FTX_CTL_E_INVALIDBUFFER, "Invalid Buffer", true, true};
    case FTX_E_FILEINVALID: return {FTX_CTL_E_FILEINVALID, "File Invalid", true, true};
    case FTX_E_NOTINITIALIZED: return {FTX_CTL_E_NOTINITIALIZED, "Not Initialized", true, true};
    case FTX_E_SETTINGSCHANGED: return {FTX_CTL_E_SETTINGSCHANGED, "Settings Changed While Snapping", false, true};
    case FTX_E_INVALIDPOINTER: return {FTX_CTL_E_INVALIDPOINTER, "Invalid Pointer", false, true};
    // Only this entry has `known` false, which lets a caller tell an unlisted code from a listed
    // one.
    default: return {FTX_CTL_E_UNKNOWN, "Unknown Error", true, false};
  }
}

void SoundCue(const char* name, DWORD flags) {
  const std::string key = std::string("AppEvents\\Schemes\\Apps\\Fotrix\\") + name + "\\.Current";
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return;
  // One byte more than `size` offers, so the name is terminated even if the registry value is not.
  char file[261] = {};
  DWORD type = 0;
  DWORD size = 260;
  const LSTATUS status = RegQueryValueExA(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(file), &size);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS || type != REG_SZ || file[0] == '\0') return;
  PlaySoundA(file, nullptr, flags);
}

// A null name stops the sound now playing, including a cue started with SND_LOOP, which would
// otherwise go on.
void StopSounds() { PlaySoundA(nullptr, nullptr, SND_ASYNC); }

}  // namespace fotrix
