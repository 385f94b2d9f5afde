/*
 * Measures how long fades take on this machine. It builds the fade tables, fills one or two system
 * surfaces with noise, and runs real fades in the current context with a doubling number of
 * levels. The statistics of the last run become the setup time and the averages per level and per
 * sleep.
 */
#include "fades/fade_duration.h"

#include "base/diagnostics.h"
#include "display/pixels.h"
#include "display/surface_calls.h"
#include "display/surfaces.h"
#include "fades/fade_context.h"
#include "fades/fade_tables.h"
#include "fades/fades.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

constexpr const char* kModule = "Helpers";
// More steps than any field could hold without a sleep.
constexpr std::uint32_t kMostLevels = 4096;

// Owns its surface, so each early return releases it.
struct NoiseSurface {
  IDirectDrawSurface* surface = nullptr;
  ~NoiseSurface() {
    if (surface) surface->Release();
  }
};

HRESULT MakeNoise(IDirectDraw* directDraw, NoiseSurface& out) {
  if (HRESULT hr = CreateSystemSurface(directDraw, &out.surface); hr < 0) return hr;
  return NoiseFill(out.surface);
}

}  // namespace

HRESULT FadeDurationTest(IDirectDraw* directDraw, bool crossFade, FadeTimings& out) {
  const FadeContext& context = GetFadeContext();
  if (!crossFade && context.depth == 8) return Report(E_INVALIDARG, kModule, __LINE__);
  // Frees the tables on every way out, including a failure halfway through building them.
  struct Tables {
    ~Tables() {
      FreeAllFadeLuts();
      FreeAllRandomLuts();
    }
  } tables;
  if (!CreateBlackFadeLut(context.depth)) return Report(VIREO_E_FADE_TABLES, kModule, __LINE__);
  if (!CreateScreenRandomLuts(640, 480, context.depth, kFadePixelsPerPass))
    return Report(VIREO_E_RANDOM_ACCESS_TABLES, kModule, __LINE__);
  NoiseSurface first, second;
  if (HRESULT hr = MakeNoise(directDraw, first); hr < 0) return Report(hr, kModule, __LINE__);
  if (crossFade)
    if (HRESULT hr = MakeNoise(directDraw, second); hr < 0) return Report(hr, kModule, __LINE__);
  FadeStats stats;
  const RECT box{0, 0, 640, 480};
  // Levels run 1, 2, 4 and so on up to 4096, 13 runs at most. The first run that sleeps ends the
  // loop; if none does, the time per sleep is given as 0.
  for (std::uint32_t levels = 1; levels <= kMostLevels; levels *= 2) {
    const int ok = crossFade ? CrossFade(first.surface, second.surface, box, POINT{0, 0}, POINT{0, 0}, levels, 100, &stats)
                             : ColorFade(first.surface, 0, false, box, POINT{0, 0}, levels, 100, &stats);
    if (!ok) return Report(VIREO_E_FADE_FAILED, kModule, __LINE__);
    if (stats.sleeps > 0) break;
  }
  out.setupSeconds = stats.setupSeconds;
  out.secondsPerLevel = stats.alphaLevels ? stats.workSeconds / stats.alphaLevels : 0;
  out.secondsPerSleep = stats.sleeps ? stats.sleepSeconds / stats.sleeps : 0;
  if (context.backBuffer) SafeColourFill(context.backBuffer, box, 0);
  return S_OK;
}

}  // namespace vireo
