// The engine commands a play issues, one method per engine command of the same name. The engine
// client binds it to the engine object; the tests bind it to a recorder. Every method answers the
// engine's HRESULT.
#pragma once

#include <cstdint>

#include "vireo/effect_info.h"
#include "win/types.h"

namespace tellarion {

// The estimate of a colour fade or cross-fade, size-prefixed like every engine record.
struct FadeFXInfo {
  // Filled in by default, so a caller that declares the record can pass it on as it is. The two
  // 32-bit fields and four doubles make 8 + 32 = 40 bytes.
  std::uint32_t size = 40;
  std::uint32_t reserved = 0;
  double requestedDuration = 0.0;
  double estimatedDuration = 0.0;
  double setupDuration = 0.0;
  double spare = 0.0;
};
// Stops the build if a changed field or packing makes the record differ from the size it
// announces.
static_assert(sizeof(FadeFXInfo) == 40);

// Results below zero are failures. Loading commands return a number through their last parameter,
// and later commands take that number: PlayPicture loads a graphic, shows it by a cut or a fade
// and then gives it back with cmdGraphicsFree.
class PlayEngine {
 public:
  virtual HRESULT cmdGraphicsSetBackgroundColor(int red, int green, int blue) = 0;
  virtual HRESULT cmdGraphicsLoadFile(const char* file, double scale, double x, double y, int flags, int* gfx) = 0;
  virtual HRESULT cmdGraphicsLoadColor(int red, int green, int blue, int* gfx) = 0;
  virtual HRESULT cmdGraphicsFree(int gfx) = 0;
  virtual HRESULT cmdGraphicsMakeIcon(const char* file, int width, int height) = 0;
  virtual HRESULT cmdEffectsCutToGraphic(int gfx) = 0;
  virtual HRESULT cmdEffectsCutToColor(int red, int green, int blue) = 0;
  virtual HRESULT cmdEffectsLoadFile(const char* file, int* efx) = 0;
  // The sources are a plain array of C strings, so count must match the number of pointers in it.
  virtual HRESULT cmdEffectsLoadFileWithSources(const char* file, const char* const* sources, int count,
                                                int* efx) = 0;
  virtual HRESULT cmdEffectsPlay(int efx, int gfx_b, int forward) = 0;
  virtual HRESULT cmdEffectsFree(int efx) = 0;
  virtual HRESULT cmdEffectsCrossFade(int gfx_b, double seconds) = 0;
  virtual HRESULT cmdEffectsFadeToColor(int red, int green, int blue, double seconds) = 0;
  virtual HRESULT cmdEffectsFadeFromColor(int gfx_b, int red, int green, int blue, double seconds) = 0;
  virtual HRESULT cmdEffectsGetInfo(int efx, vireo::EffectInfo* info) = 0;
  virtual HRESULT cmdEffectsStepBegin(int efx, int gfx_b) = 0;
  virtual HRESULT cmdEffectsStepFrame(int efx, int frame, double* time) = 0;
  virtual HRESULT cmdEffectsStepEnd(int efx) = 0;
  virtual HRESULT cmdGetColorFadeFXinfo(double seconds, FadeFXInfo* info) = 0;
  virtual HRESULT cmdAudioPlayBackground(const char* file, double volume, double balance, int flags) = 0;
  virtual HRESULT cmdAudioPlayBackgroundEx(const char* file, double volume, double balance, double delay,
                                           int flags) = 0;
  // The delay is in seconds: PlayColor adds the length of its fade-in to it.
  virtual HRESULT cmdAudioPlayOverlay(const char* file, double volume, double balance, double delay) = 0;
  virtual HRESULT cmdAudioWaitForOverlay() = 0;
  virtual HRESULT cmdAudioFadeOut(double seconds) = 0;
  virtual HRESULT cmdAudioGetMasterSettings(double* volume, double* balance) = 0;
  virtual HRESULT cmdAudioSetMasterSettings(double volume, double balance) = 0;
  // ItemWait starts the timer once an item is up, and PendingWait asks for the wait only just
  // before the next item appears, so the loading of the next picture falls between the two calls.
  virtual HRESULT cmdTimerStart() = 0;
  virtual HRESULT cmdTimerWait(double seconds) = 0;
  virtual HRESULT cmdAbort() = 0;
  virtual HRESULT CommandLine(const char* text) = 0;

 protected:
  // Protected and not virtual: nobody can delete an engine through this interface, so ownership
  // stays with whoever holds the concrete class.
  ~PlayEngine() = default;
};

}  // namespace tellarion
