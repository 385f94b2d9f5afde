// Cross-fades and colour fades from the screen, and the estimates clients plan them with.
#include <algorithm>
#include <cstring>

#include "base/diagnostics.h"
#include "display/surfaces.h"
#include "engine/commands.h"
#include "engine/engine_runtime.h"
#include "fades/fade_info.h"
#include "fades/fades.h"

namespace vireo::engine {
namespace {

// Fades between the screen, a loaded graphic and a plain colour, and tells clients beforehand what
// a fade will be like. The fade commands check their handle and play mode, get their levels and
// CPU share from Estimate and hand the drawing to the fade library. Fades that start from the
// screen work from a ScreenCopy. The two info queries use the same Estimate, so their figures
// match what a fade with the same duration and mode is given.
constexpr RECT kScreen{0, 0, LONG(kPlayWidth), LONG(kPlayHeight)};
constexpr POINT kOrigin{0, 0};

// Sets the caller's pointer as well as testing it, so state is valid after S_OK. The line is the
// caller's, which makes the report point there.
HRESULT RequirePlayMode(VireoState*& state, int line) {
  state = GetVireoState();
  if (state && state->currentMode && state->primarySurface) return S_OK;
  return Report(VIREO_E_PLAY_DEPTH, kModule, line);
}

// A copy of the screen that lives for one fade.
class ScreenCopy {
 public:
  // A constructor can't return a code, so the result is kept; callers check result() before they
  // use get().
  explicit ScreenCopy(VireoState& state) {
    result_ = Display2Surface(Runtime().directDraw, state.primarySurface, &surface_);
  }
  ~ScreenCopy() {
    if (surface_) surface_->Release();
  }
  // A copied object would release the same surface twice.
  ScreenCopy(const ScreenCopy&) = delete;
  ScreenCopy& operator=(const ScreenCopy&) = delete;
  HRESULT result() const { return result_; }
  IDirectDrawSurface* get() const { return surface_; }

 private:
  IDirectDrawSurface* surface_ = nullptr;
  HRESULT result_ = S_OK;
};

// Reads currentMode without a test, so callers must have checked that it is set.
FadeFXInfo Estimate(const VireoState& state, double duration, bool crossFade) {
  return ComputeFadeFXinfo(duration, crossFade, *state.currentMode, state.oldFadeSpeed != 0);
}

// Colour fades: the palette at 8 bits, the pixels otherwise.
HRESULT RunColourFade(VireoState& state, IDirectDrawSurface* picture, std::uint32_t colour, bool fromColour,
                      double duration) {
  const FadeFXInfo info = Estimate(state, duration, false);
  int done;
  // The palette fade takes just the number of levels; the pixel fade also needs the CPU share and
  // the requested duration.
  if (state.currentMode->depth == 8) done = FullScreen256ColorFade(picture, colour, fromColour, info.alphaLevels);
  else
    done = ColorFade(picture, colour, fromColour, kScreen, kOrigin, info.alphaLevels, info.cpuPercent, nullptr,
                     info.requestedDuration);
  return done ? S_OK : VIREO_E_FADE_FAILED;
}

HRESULT CopyEstimate(double duration, bool crossFade, FadeFXInfo* out) {
  VireoState* state = GetVireoState();
  if (!out) return Report(E_POINTER, kModule, __LINE__);
  if (!state || !state->currentMode) return Report(VIREO_E_PLAY_DEPTH, kModule, __LINE__);
  const FadeFXInfo info = Estimate(*state, duration, crossFade);
  // The caller sets size before the call, and no more than that is written: a size of 16 gets the
  // first 16 bytes, a larger one than the struct gets the whole struct.
  const std::uint32_t copied = std::min<std::uint32_t>(out->size, sizeof info);
  std::memcpy(out, &info, copied);
  // The copy may have overwritten size, so it is set to the number of bytes delivered.
  if (copied >= sizeof(std::uint32_t)) out->size = copied;
  return S_OK;
}

}  // namespace

HRESULT CrossFade(int gfxIDsrcB, double duration) {
  VireoState* state = GetVireoState();
  if (state && state->errorTest == 11) return Report(VIREO_E_FADE_FAILED, kModule, __LINE__);
  const int index = SlotIndex(gfxIDsrcB);
  // The handle is checked before play mode, so a bad handle is what gets reported when both are
  // wrong.
  if (!state || index < 0 || !state->graphics[std::size_t(index)])
    return Report(VIREO_E_INVALID_HANDLE, kModule, __LINE__);
  if (const HRESULT mode = RequirePlayMode(state, __LINE__); FAILED(mode)) return mode;
  ScreenCopy copy(*state);
  if (FAILED(copy.result())) return Report(copy.result(), kModule, __LINE__);
  const FadeFXInfo info = Estimate(*state, duration, true);
  // The vireo:: prefix is needed: this function has the same name and hides the library's.
  const int done = vireo::CrossFade(copy.get(), state->graphics[std::size_t(index)], kScreen, kOrigin, kOrigin,
                                    info.alphaLevels, info.cpuPercent, nullptr, info.requestedDuration);
  return Report(done ? S_OK : VIREO_E_FADE_FAILED, kModule, __LINE__);
}

HRESULT FadeToColor(int red, int green, int blue, double duration) {
  VireoState* state = nullptr;
  if (const HRESULT mode = RequirePlayMode(state, __LINE__); FAILED(mode)) return mode;
  ScreenCopy copy(*state);
  if (FAILED(copy.result())) return Report(copy.result(), kModule, __LINE__);
  // PackBgr puts red in the low byte: 255, 128, 0 becomes 0x000080FF.
  return Report(RunColourFade(*state, copy.get(), PackBgr(red, green, blue), false, duration), kModule, __LINE__);
}

HRESULT FadeFromColor(int gfxIDsrcB, int red, int green, int blue, double duration) {
  VireoState* state = GetVireoState();
  const int index = SlotIndex(gfxIDsrcB);
  if (!state || index < 0 || !state->graphics[std::size_t(index)])
    return Report(VIREO_E_INVALID_HANDLE, kModule, __LINE__);
  if (const HRESULT mode = RequirePlayMode(state, __LINE__); FAILED(mode)) return mode;
  // The loaded graphic is the picture here, so no copy of the screen is made.
  return Report(RunColourFade(*state, state->graphics[std::size_t(index)], PackBgr(red, green, blue), true, duration),
                kModule, __LINE__);
}

// Both queries need just a current mode, so they also work before play mode has its surfaces.
HRESULT GetColorFadeFXinfo(double duration, FadeFXInfo* info) { return CopyEstimate(duration, false, info); }
HRESULT GetCrossFadeFXinfo(double duration, FadeFXInfo* info) { return CopyEstimate(duration, true, info); }

}  // namespace vireo::engine
