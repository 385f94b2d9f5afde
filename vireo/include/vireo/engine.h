#pragma once
// The engine's whole command surface: one class, one interface. Clients create the class through
// the library's class factory (loaded by file name) or the registry, set options, initialise
// against one of their windows, enter play mode at a colour depth, issue commands and leave play
// mode again. Every method answers an HRESULT with the engine's codes (vireo/vireo_codes.h);
// `_GetAudioStatus` answers a plain 0 or 1.
//
// The slot order is the binary contract with clients: never reorder, insert or remove a method.
// No virtual destructor, so the three IUnknown slots stay first and the table stays 54 slots.

#include <memory>

#include "vireo/effect_info.h"
#include "vireo/fade_fx_info.h"
#include "vireo/mode_result.h"
#include "vireo/rjv_container.h"
#include "win/guid.h"
#include "win/types.h"
#include "win/unknown.h"

namespace vireo {

// {C5006890-AB3B-11CE-8468-0000B468276B}
inline constexpr CLSID CLSID_VireoEngine{
    0xC5006890u, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
// {8335E710-AB3B-11CE-8468-0000B468276B}
inline constexpr IID IID_IVireoEngine{
    0x8335E710u, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};

inline constexpr int kEngineSlotCount = 54;
inline constexpr int kGraphicSlots = 10;  // graphic handles 1..10
inline constexpr int kEffectSlots = 10;   // effect handles 1..10
inline constexpr int kAuxSources = 4;     // aux source index 0..3 of each effect

// cmdGraphicsLoadFile flags.
inline constexpr int kLoadPositionMask = 0x3;  // 0: centred, 3: at the given position
inline constexpr int kLoadPositioned = 0x3;
inline constexpr int kLoadScaleMask = 0xC;     // 0 keeps scaleFactor, 4 makes it 0, 8 makes it -1
inline constexpr int kLoadScaleZero = 0x4;
inline constexpr int kLoadScaleMinusOne = 0x8;

// The buffer LoadRJVstream hands out: the stream's bytes and a zero 32-bit word, made by the
// engine as this type and released from the caller's side as this type again. Client and engine
// share one runtime heap, so the array delete here is the one that matches the engine's array new;
// a caller never frees the buffer any other way.
using RjvStreamBuffer = std::unique_ptr<char[]>;
inline RjvStreamBuffer AdoptRjvStream(void* data) { return RjvStreamBuffer(static_cast<char*>(data)); }

}  // namespace vireo

struct IVireoEngine : IUnknown {
  virtual HRESULT InitializeAll(HWND clientWindow) = 0;                                      // 3
  virtual HRESULT UninitializeAll() = 0;                                                     // 4
  virtual HRESULT _CheckPlayMode(int depth, double* refreshHz) = 0;                          // 5
  virtual HRESULT _InitPlayMode(int depth, int* windowOut) = 0;                              // 6
  virtual HRESULT PlayBuffer(void* buffer, int byteCount) = 0;                               // 7
  virtual HRESULT PlayFile(const char* fileName) = 0;                                        // 8
  virtual HRESULT StopPlayMode(int hideWindow) = 0;                                          // 9
  virtual HRESULT cmdGraphicsSetBackgroundColor(int red, int green, int blue) = 0;           // 10
  virtual HRESULT cmdGraphicsLoadFile(const char* fileName, double scaleFactor, double horizPosition,
                                      double vertPosition, int flags, int* gfxID) = 0;       // 11
  virtual HRESULT cmdGraphicsLoadColor(int red, int green, int blue, int* gfxID) = 0;        // 12
  virtual HRESULT cmdGraphicsFree(int gfxID) = 0;                                            // 13
  virtual HRESULT cmdEffectsCutToGraphic(int gfxID) = 0;                                     // 14
  virtual HRESULT cmdEffectsCutToColor(int red, int green, int blue) = 0;                    // 15
  virtual HRESULT cmdEffectsLoadFile(const char* fileName, int* efxID) = 0;                  // 16
  virtual HRESULT cmdEffectsPlay(int efxID, int gfxIDsrcB, int playForward) = 0;             // 17
  virtual HRESULT cmdEffectsFree(int efxID) = 0;                                             // 18
  virtual HRESULT cmdEffectsCrossFade(int gfxIDsrcB, double duration) = 0;                   // 19
  virtual HRESULT cmdEffectsFadeToColor(int red, int green, int blue, double duration) = 0;  // 20
  virtual HRESULT cmdEffectsFadeFromColor(int gfxIDsrcB, int red, int green, int blue,
                                          double duration) = 0;                              // 21
  virtual HRESULT cmdAudioGetMasterSettings(double* volume, double* balance) = 0;            // 22
  virtual HRESULT cmdAudioSetMasterSettings(double volume, double balance) = 0;              // 23
  virtual HRESULT cmdAudioPlayBackground(const char* fileName, double volume, double balance,
                                         int flags) = 0;                                     // 24
  virtual HRESULT cmdAudioPlayOverlay(const char* fileName, double volume, double balance,
                                      double delay) = 0;                                     // 25
  virtual HRESULT cmdAudioWaitForOverlay() = 0;                                              // 26
  virtual HRESULT cmdAudioFadeOut(double fadeAudioSpeed) = 0;                                // 27
  virtual HRESULT cmdTimerStart() = 0;                                                       // 28
  virtual HRESULT cmdTimerWait(double seconds) = 0;                                          // 29
  virtual HRESULT cmdAbort() = 0;                                                            // 30
  virtual HRESULT cmdEffectsLoadFileWithSources(const char* fileName, const char** auxSourceFiles,
                                                int auxCount, int* efxID) = 0;               // 31
  virtual HRESULT CommandLine(const char* options) = 0;                                      // 32
  virtual HRESULT _GetDesktopMode(int* width, int* height, int* depth, int* refreshHz) = 0;  // 33
  virtual HRESULT Reserved34(DWORD a, DWORD b, DWORD c, DWORD d) = 0;                        // 34
  virtual HRESULT cmdEffectsLoadMemory(void* data, int byteCount, int* efxID) = 0;           // 35
  virtual HRESULT cmdEffectsLoadMemoryWithSources(void* data, int byteCount,
                                                  const char** auxSourceFiles, int auxCount,
                                                  int* efxID) = 0;                           // 36
  virtual HRESULT cmdEffectsGetInfo(int efxID, vireo::EffectInfo* info) = 0;                // 37
  virtual HRESULT cmdEffectsGetObject(int efxID, void** effect) = 0;                         // 38
  virtual HRESULT cmdEffectsStepBegin(int efxID, int gfxIDsrcB) = 0;                         // 39
  virtual HRESULT cmdEffectsStepFrame(int efxID, int frame, double* time) = 0;               // 40
  virtual HRESULT cmdEffectsStepEnd(int efxID) = 0;                                          // 41
  virtual HRESULT _SetLoadDepth(int depth) = 0;                                              // 42
  virtual HRESULT cmdEffectsSetSource(int efxID, int gfxID, int sourceIndex) = 0;            // 43
  virtual HRESULT cmdGraphicsMakeIcon(const char* fileName, int width, int height) = 0;      // 44
  virtual HRESULT _GetAudioStatus() = 0;                                                     // 45
  virtual HRESULT _GetModeResults(int depth, vireo::ModeResult* result) = 0;                 // 46
  virtual HRESULT cmdAudioPlayBackgroundEx(const char* fileName, double volume, double balance,
                                           double delay, int flags) = 0;                     // 47
  virtual HRESULT cmdGetColorFadeFXinfo(double duration, vireo::FadeFXInfo* info) = 0;       // 48
  virtual HRESULT cmdGetCrossFadeFXinfo(double duration, vireo::FadeFXInfo* info) = 0;       // 49
  virtual HRESULT GetRJVinfo(const char* fileName, vireo::RJVFileInfo* info) = 0;            // 50
  // *data is the caller's: take it with vireo::AdoptRjvStream.
  virtual HRESULT LoadRJVstream(const char* fileName, const char* streamName, void** data,
                                int* byteCount) = 0;                                         // 51
  virtual HRESULT _CheckSavedState() = 0;                                                    // 52
  virtual HRESULT About() = 0;                                                               // 53
};
