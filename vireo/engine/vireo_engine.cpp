// The engine class: each method hands its arguments to the command layer.
#include "engine/vireo_engine.h"

#include <new>

#include "base/option_string.h"
#include "engine/commands.h"

namespace vireo {

// Construction only sets up the COM base. The engine itself starts with InitializeAll, which the
// client has to call.
VireoEngine::VireoEngine(IUnknown* outer, HRESULT* result) : ComUtilsObject(outer, result) {}

// Shuts the engine down even if the client has not asked for it. The command behind this must
// therefore cope with an engine that was never started or is already down.
VireoEngine::~VireoEngine() { engine::UninitializeAll(); }

// With nothrow, a lack of memory gives a null pointer instead of a C++ exception, which must not
// cross a COM boundary. Errors met during construction travel through result.
ComUtilsObject* VireoEngine::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) VireoEngine(outer, result);
}

// Answers for the engine's interface and leaves the other identifiers to the base. The cast
// matters: the class has two bases, and a pointer passed on as void must already point at the
// IVireoEngine part, or the client would call through the wrong function table.
HRESULT VireoEngine::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_IVireoEngine) return ComUtilsGetInterface(static_cast<IVireoEngine*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

// The engine qualifier is needed here and in the other methods whose command has the same name:
// without it, name lookup would find the method itself and the call would recurse.
HRESULT VireoEngine::InitializeAll(HWND clientWindow) { return engine::InitializeAll(clientWindow); }
HRESULT VireoEngine::UninitializeAll() { return engine::UninitializeAll(); }
// A successful HRESULT is not enough to pick a depth, since S_FALSE means that no such mode is
// present. The refresh pointer may be null.
HRESULT VireoEngine::_CheckPlayMode(int depth, double* refreshHz) { return engine::CheckPlayMode(depth, refreshHz); }
// On success windowOut receives the engine window's handle as an int; on failure it holds 0. It
// may be null.
HRESULT VireoEngine::_InitPlayMode(int depth, int* windowOut) { return engine::InitPlayMode(depth, windowOut); }
HRESULT VireoEngine::PlayBuffer(void*, int) { return S_OK; }
HRESULT VireoEngine::PlayFile(const char* fileName) { return engine::PlayFile(fileName); }
// Any value but 0 hides the engine window once the desktop mode is back.
HRESULT VireoEngine::StopPlayMode(int hideWindow) { return engine::StopPlayMode(hideWindow); }
HRESULT VireoEngine::cmdGraphicsSetBackgroundColor(int red, int green, int blue) {
  return engine::GraphicsSetBackgroundColor(red, green, blue);
}
HRESULT VireoEngine::cmdGraphicsLoadFile(const char* fileName, double scaleFactor, double horizPosition,
                                         double vertPosition, int flags, int* gfxID) {
  return engine::GraphicsLoadFile(fileName, scaleFactor, horizPosition, vertPosition, flags, gfxID);
}
HRESULT VireoEngine::cmdGraphicsLoadColor(int red, int green, int blue, int* gfxID) {
  return engine::GraphicsLoadColor(red, green, blue, gfxID);
}
HRESULT VireoEngine::cmdGraphicsFree(int gfxID) { return engine::GraphicsFree(gfxID); }
HRESULT VireoEngine::cmdEffectsCutToGraphic(int gfxID) { return engine::CutToGraphic(gfxID); }
HRESULT VireoEngine::cmdEffectsCutToColor(int red, int green, int blue) { return engine::CutToColor(red, green, blue); }
HRESULT VireoEngine::cmdEffectsLoadFile(const char* fileName, int* efxID) {
  return engine::EffectsLoadFile(fileName, efxID);
}
HRESULT VireoEngine::cmdEffectsPlay(int efxID, int gfxIDsrcB, int playForward) {
  return engine::EffectsPlay(efxID, gfxIDsrcB, playForward);
}
HRESULT VireoEngine::cmdEffectsFree(int efxID) { return engine::EffectsFree(efxID); }
HRESULT VireoEngine::cmdEffectsCrossFade(int gfxIDsrcB, double duration) {
  return engine::CrossFade(gfxIDsrcB, duration);
}
HRESULT VireoEngine::cmdEffectsFadeToColor(int red, int green, int blue, double duration) {
  return engine::FadeToColor(red, green, blue, duration);
}
// The graphic comes before the colour. All four are ints, so a swapped order would compile without
// complaint.
HRESULT VireoEngine::cmdEffectsFadeFromColor(int gfxIDsrcB, int red, int green, int blue, double duration) {
  return engine::FadeFromColor(gfxIDsrcB, red, green, blue, duration);
}
HRESULT VireoEngine::cmdAudioGetMasterSettings(double* volume, double* balance) {
  return engine::AudioGetMasterSettings(volume, balance);
}
HRESULT VireoEngine::cmdAudioSetMasterSettings(double volume, double balance) {
  return engine::AudioSetMasterSettings(volume, balance);
}
// Takes no delay; cmdAudioPlayBackgroundEx is the variant with one.
HRESULT VireoEngine::cmdAudioPlayBackground(const char* fileName, double volume, double balance, int flags) {
  return engine::AudioPlayBackground(fileName, volume, balance, flags);
}
HRESULT VireoEngine::cmdAudioPlayOverlay(const char* fileName, double volume, double balance, double delay) {
  return engine::AudioPlayOverlay(fileName, volume, balance, delay);
}
HRESULT VireoEngine::cmdAudioWaitForOverlay() { return engine::AudioWaitForOverlay(); }
HRESULT VireoEngine::cmdAudioFadeOut(double fadeAudioSpeed) { return engine::AudioFadeOut(fadeAudioSpeed); }
HRESULT VireoEngine::cmdTimerStart() { return engine::TimerStart(); }
HRESULT VireoEngine::cmdTimerWait(double seconds) { return engine::TimerWait(seconds); }
HRESULT VireoEngine::cmdAbort() { return engine::Abort(); }
HRESULT VireoEngine::cmdEffectsLoadFileWithSources(const char* fileName, const char** auxSourceFiles, int auxCount,
                                                   int* efxID) {
  return engine::EffectsLoadFileWithSources(fileName, auxSourceFiles, auxCount, efxID);
}
// The one call that goes to the vireo namespace itself instead of the command layer.
HRESULT VireoEngine::CommandLine(const char* options) { return vireo::CommandLine(options); }
// Works without a started engine, as the command makes a DirectDraw object for the call when the
// runtime has none. Each pointer may be null if its value is not wanted.
HRESULT VireoEngine::_GetDesktopMode(int* width, int* height, int* depth, int* refreshHz) {
  return engine::GetDesktopMode(width, height, depth, refreshHz);
}
// Operation 34 sets the desktop's display mode (width, height, depth, refresh rate), so that the
// authoring program's video mode command has a mode to switch to.
HRESULT VireoEngine::Reserved34(DWORD width, DWORD height, DWORD depth, DWORD refreshHz) {
  return engine::SetDesktopMode(width, height, depth, refreshHz);
}
// The block is passed as address and length, and neither is checked at this level.
HRESULT VireoEngine::cmdEffectsLoadMemory(void* data, int byteCount, int* efxID) {
  return engine::EffectsLoadMemory(data, byteCount, efxID);
}
HRESULT VireoEngine::cmdEffectsLoadMemoryWithSources(void* data, int byteCount, const char** auxSourceFiles,
                                                     int auxCount, int* efxID) {
  return engine::EffectsLoadMemoryWithSources(data, byteCount, auxSourceFiles, auxCount, efxID);
}
HRESULT VireoEngine::cmdEffectsGetInfo(int efxID, EffectInfo* info) { return engine::EffectsGetInfo(efxID, info); }
HRESULT VireoEngine::cmdEffectsGetObject(int efxID, void** effect) { return engine::EffectsGetObject(efxID, effect); }
HRESULT VireoEngine::cmdEffectsStepBegin(int efxID, int gfxIDsrcB) { return engine::EffectsStepBegin(efxID, gfxIDsrcB); }
HRESULT VireoEngine::cmdEffectsStepFrame(int efxID, int frame, double* time) {
  return engine::EffectsStepFrame(efxID, frame, time);
}
HRESULT VireoEngine::cmdEffectsStepEnd(int efxID) { return engine::EffectsStepEnd(efxID); }
// Needs an initialised engine but no play mode: it selects the depth and leaves the display as it
// is.
HRESULT VireoEngine::_SetLoadDepth(int depth) { return engine::SetLoadDepth(depth); }
// Three ints in a row: effect, graphic, then source index. The compiler cannot notice an exchange.
HRESULT VireoEngine::cmdEffectsSetSource(int efxID, int gfxID, int sourceIndex) {
  return engine::EffectsSetSource(efxID, gfxID, sourceIndex);
}
HRESULT VireoEngine::cmdGraphicsMakeIcon(const char* fileName, int width, int height) {
  return engine::GraphicsMakeIcon(fileName, width, height);
}
HRESULT VireoEngine::_GetAudioStatus() { return engine::GetAudioStatus(); }
// The caller must set result->size before the call, because it limits how many bytes are written.
// On return it holds the number copied.
HRESULT VireoEngine::_GetModeResults(int depth, ModeResult* result) { return engine::GetModeResults(depth, result); }
// The delay sits between balance and flags, not at the end. Numbers convert silently, so keep this
// order when adding a call.
HRESULT VireoEngine::cmdAudioPlayBackgroundEx(const char* fileName, double volume, double balance, double delay,
                                              int flags) {
  return engine::AudioPlayBackgroundEx(fileName, volume, balance, delay, flags);
}
// This and the cross-fade method below share one result structure; which kind of fade is meant
// depends only on the method called.
HRESULT VireoEngine::cmdGetColorFadeFXinfo(double duration, FadeFXInfo* info) {
  return engine::GetColorFadeFXinfo(duration, info);
}
HRESULT VireoEngine::cmdGetCrossFadeFXinfo(double duration, FadeFXInfo* info) {
  return engine::GetCrossFadeFXinfo(duration, info);
}
// Here the command's name differs from the method's by its ending.
HRESULT VireoEngine::GetRJVinfo(const char* fileName, RJVFileInfo* info) {
  return engine::GetRJVinfoCommand(fileName, info);
}
HRESULT VireoEngine::LoadRJVstream(const char* fileName, const char* streamName, void** data, int* byteCount) {
  return engine::LoadRJVstream(fileName, streamName, data, byteCount);
}
HRESULT VireoEngine::_CheckSavedState() { return engine::CheckSavedState(); }
HRESULT VireoEngine::About() { return engine::About(); }

}  // namespace vireo
