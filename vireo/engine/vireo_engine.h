/*
 * Declares the COM object through which a client reaches the engine. It joins the client interface
 * to a base class that supplies object creation and interface lookup, and it adds no data members.
 * A client creates the object, initialises the engine, asks which depths are usable, enters play
 * mode, issues commands and stops play mode again. Calls return an HRESULT, and further results
 * come back through pointer arguments.
 */
#pragma once
// The engine's one COM class. It has no state of its own: every object of the process drives
// the one engine state through the command layer.

#include "foundation/comutils.h"
#include "vireo/engine.h"

namespace vireo {

// The interface fixes the order of the functions in the table that clients call through, so
// rearranging the overrides here changes nothing for them. The override on each one makes the
// compiler reject a signature that no longer fits the interface.
class VireoEngine final : public IVireoEngine, public ComUtilsObject {
 public:
  VireoEngine(IUnknown* outer, HRESULT* result);
  ~VireoEngine() override;
  // A static function with the base type as its result, so the caller needs no knowledge of this
  // class to create it.
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  // The lookup that does not pass through an outer object. Under COM aggregation the outer object
  // needs it to reach the inner one's interfaces.
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT InitializeAll(HWND clientWindow) override;
  HRESULT UninitializeAll() override;
  // Can be called before play mode, to compare depths without a change on the screen.
  HRESULT _CheckPlayMode(int depth, double* refreshHz) override;
  // To be paired with StopPlayMode, which releases what this call sets up.
  HRESULT _InitPlayMode(int depth, int* windowOut) override;
  HRESULT PlayBuffer(void* buffer, int byteCount) override;
  HRESULT PlayFile(const char* fileName) override;
  HRESULT StopPlayMode(int hideWindow) override;
  HRESULT cmdGraphicsSetBackgroundColor(int red, int green, int blue) override;
  HRESULT cmdGraphicsLoadFile(const char* fileName, double scaleFactor, double horizPosition, double vertPosition,
                              int flags, int* gfxID) override;
  HRESULT cmdGraphicsLoadColor(int red, int green, int blue, int* gfxID) override;
  HRESULT cmdGraphicsFree(int gfxID) override;
  HRESULT cmdEffectsCutToGraphic(int gfxID) override;
  HRESULT cmdEffectsCutToColor(int red, int green, int blue) override;
  HRESULT cmdEffectsLoadFile(const char* fileName, int* efxID) override;
  HRESULT cmdEffectsPlay(int efxID, int gfxIDsrcB, int playForward) override;
  HRESULT cmdEffectsFree(int efxID) override;
  HRESULT cmdEffectsCrossFade(int gfxIDsrcB, double duration) override;
  HRESULT cmdEffectsFadeToColor(int red, int green, int blue, double duration) override;
  HRESULT cmdEffectsFadeFromColor(int gfxIDsrcB, int red, int green, int blue, double duration) override;
  HRESULT cmdAudioGetMasterSettings(double* volume, double* balance) override;
  HRESULT cmdAudioSetMasterSettings(double volume, double balance) override;
  HRESULT cmdAudioPlayBackground(const char* fileName, double volume, double balance, int flags) override;
  HRESULT cmdAudioPlayOverlay(const char* fileName, double volume, double balance, double delay) override;
  HRESULT cmdAudioWaitForOverlay() override;
  HRESULT cmdAudioFadeOut(double fadeAudioSpeed) override;
  HRESULT cmdTimerStart() override;
  HRESULT cmdTimerWait(double seconds) override;
  HRESULT cmdAbort() override;
  HRESULT cmdEffectsLoadFileWithSources(const char* fileName, const char** auxSourceFiles, int auxCount,
                                        int* efxID) override;
  HRESULT CommandLine(const char* options) override;
  HRESULT _GetDesktopMode(int* width, int* height, int* depth, int* refreshHz) override;
  // The definition takes the four values as width, height, depth and refresh rate; 0 for either of
  // the last two accepts any value.
  HRESULT Reserved34(DWORD a, DWORD b, DWORD c, DWORD d) override;
  HRESULT cmdEffectsLoadMemory(void* data, int byteCount, int* efxID) override;
  HRESULT cmdEffectsLoadMemoryWithSources(void* data, int byteCount, const char** auxSourceFiles, int auxCount,
                                          int* efxID) override;
  HRESULT cmdEffectsGetInfo(int efxID, EffectInfo* info) override;
  HRESULT cmdEffectsGetObject(int efxID, void** effect) override;
  HRESULT cmdEffectsStepBegin(int efxID, int gfxIDsrcB) override;
  HRESULT cmdEffectsStepFrame(int efxID, int frame, double* time) override;
  HRESULT cmdEffectsStepEnd(int efxID) override;
  HRESULT _SetLoadDepth(int depth) override;
  HRESULT cmdEffectsSetSource(int efxID, int gfxID, int sourceIndex) override;
  HRESULT cmdGraphicsMakeIcon(const char* fileName, int width, int height) override;
  HRESULT _GetAudioStatus() override;
  // result goes in as well as out: its size field must be set beforehand.
  HRESULT _GetModeResults(int depth, ModeResult* result) override;
  HRESULT cmdAudioPlayBackgroundEx(const char* fileName, double volume, double balance, double delay,
                                   int flags) override;
  HRESULT cmdGetColorFadeFXinfo(double duration, FadeFXInfo* info) override;
  HRESULT cmdGetCrossFadeFXinfo(double duration, FadeFXInfo* info) override;
  HRESULT GetRJVinfo(const char* fileName, RJVFileInfo* info) override;
  HRESULT LoadRJVstream(const char* fileName, const char* streamName, void** data, int* byteCount) override;
  HRESULT _CheckSavedState() override;
  HRESULT About() override;
};

}  // namespace vireo
