#pragma once
// The command layer: one function per method of the engine interface. The COM object forwards
// to these; every engine object of the process drives the same state.

#include "vireo/effect_info.h"
#include "vireo/fade_fx_info.h"
#include "vireo/mode_result.h"
#include "vireo/rjv_container.h"
#include "win/types.h"

namespace vireo::engine {

HRESULT InitializeAll(HWND clientWindow);
HRESULT UninitializeAll();
HRESULT CheckSavedState();

HRESULT CheckPlayMode(int depth, double* refreshHz);
HRESULT InitPlayMode(int depth, int* windowOut);
HRESULT StopPlayMode(int hideWindow);
HRESULT SetLoadDepth(int depth);
HRESULT GetModeResults(int depth, ModeResult* result);
HRESULT GetDesktopMode(int* width, int* height, int* depth, int* refreshHz);
// Switches the desktop to the listed display mode of that size, the one with the depth and
// refresh rate asked where the display lists it (0: any); the display's own size switches back.
// DDERR_INVALIDMODE when the display lists no mode of that size.
HRESULT SetDesktopMode(DWORD width, DWORD height, DWORD depth, DWORD refreshHz);

HRESULT GraphicsSetBackgroundColor(int red, int green, int blue);
HRESULT GraphicsLoadFile(const char* fileName, double scaleFactor, double horizPosition, double vertPosition,
                         int flags, int* gfxID);
HRESULT GraphicsLoadColor(int red, int green, int blue, int* gfxID);
HRESULT GraphicsFree(int gfxID);
HRESULT GraphicsMakeIcon(const char* fileName, int width, int height);
HRESULT CutToGraphic(int gfxID);
HRESULT CutToColor(int red, int green, int blue);

HRESULT EffectsLoadFile(const char* fileName, int* efxID);
HRESULT EffectsLoadFileWithSources(const char* fileName, const char** auxSourceFiles, int auxCount, int* efxID);
HRESULT EffectsLoadMemory(void* data, int byteCount, int* efxID);
HRESULT EffectsLoadMemoryWithSources(void* data, int byteCount, const char** auxSourceFiles, int auxCount,
                                     int* efxID);
HRESULT EffectsPlay(int efxID, int gfxIDsrcB, int playForward);
HRESULT EffectsFree(int efxID);
HRESULT EffectsSetSource(int efxID, int gfxID, int sourceIndex);
HRESULT EffectsGetInfo(int efxID, EffectInfo* info);
HRESULT EffectsGetObject(int efxID, void** effect);
HRESULT EffectsStepBegin(int efxID, int gfxIDsrcB);
HRESULT EffectsStepFrame(int efxID, int frame, double* time);
HRESULT EffectsStepEnd(int efxID);

HRESULT CrossFade(int gfxIDsrcB, double duration);
HRESULT FadeToColor(int red, int green, int blue, double duration);
HRESULT FadeFromColor(int gfxIDsrcB, int red, int green, int blue, double duration);
HRESULT GetColorFadeFXinfo(double duration, FadeFXInfo* info);
HRESULT GetCrossFadeFXinfo(double duration, FadeFXInfo* info);

HRESULT AudioGetMasterSettings(double* volume, double* balance);
HRESULT AudioSetMasterSettings(double volume, double balance);
HRESULT AudioPlayBackground(const char* fileName, double volume, double balance, int flags);
HRESULT AudioPlayBackgroundEx(const char* fileName, double volume, double balance, double delay, int flags);
HRESULT AudioPlayOverlay(const char* fileName, double volume, double balance, double delay);
HRESULT AudioWaitForOverlay();
HRESULT AudioFadeOut(double fadeSeconds);
HRESULT GetAudioStatus();

HRESULT TimerStart();
HRESULT TimerWait(double seconds);
HRESULT Abort();

HRESULT PlayFile(const char* fileName);
HRESULT LoadRJVstream(const char* fileName, const char* streamName, void** data, int* byteCount);
HRESULT GetRJVinfoCommand(const char* fileName, RJVFileInfo* info);
HRESULT About();

}  // namespace vireo::engine
