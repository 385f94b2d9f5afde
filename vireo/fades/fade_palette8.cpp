// The 8-bit colour fade: the picture is shown once and the palette moves towards the colour (or
// back from it); a fade to the colour ends with the screen filled with the nearest index and the
// normal palette.
#include <algorithm>
#include <array>
#include <cmath>

#include "base/diagnostics.h"
#include "base/engine_palette.h"
#include "display/priority.h"
#include "display/surface_calls.h"
#include "effects/direct_draw_calls.h"
#include "fades/fade_context.h"
#include "fades/fades.h"
#include "win/gdi.h"

namespace vireo {
namespace {

const PaletteTable& Palette() {
  const FadeContext& context = GetFadeContext();
  return context.enginePalette ? *context.enginePalette : EnginePalette();
}

// Rounds to the nearest value: x 0.25 from palette value 100 towards 255 is 63.75 + 75 = 138.75,
// so 139. The ends are exact: x 0 gives the palette value, x 1 the colour.
std::uint8_t Mix(double x, int colour, int palette) {
  return std::uint8_t(std::clamp(std::floor(x * colour + (1 - x) * palette + 0.5), 0.0, 255.0));
}

}  // namespace

// Moves entries 1 to 254 and leaves 0 and 255 alone. The mix is worked out before the wait, so
// that little but SetEntries is left to do after it. Without a palette object the wait still takes
// place.
void SetFadePalette(double fraction, std::uint32_t colour) {
  const PaletteTable& palette = Palette();
  std::array<PALETTEENTRY, 254> entries{};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PaletteEntry& p = palette[i + 1];
    entries[i] = {Mix(fraction, int(colour & 0xFF), p.red), Mix(fraction, int((colour >> 8) & 0xFF), p.green),
                  Mix(fraction, int((colour >> 16) & 0xFF), p.blue), 0};
  }
  FadeStepWait();
  const FadeContext& context = GetFadeContext();
  if (!context.palette) return;
  if (HRESULT hr = context.palette->SetEntries(0, 1, 254, entries.data()); hr < 0)
    Trace("SetFadePalette setting 8 bit palette failed=%d\n", int(hr));
}

// Has no step wait, unlike SetFadePalette: the change is made at once, so the caller must pick the
// moment.
void RestorePalette() {
  const PaletteTable& palette = Palette();
  std::array<PALETTEENTRY, 254> entries{};
  for (std::size_t i = 0; i < entries.size(); ++i)
    entries[i] = {palette[i + 1].red, palette[i + 1].green, palette[i + 1].blue, 0};
  const FadeContext& context = GetFadeContext();
  if (!context.palette) return;
  if (HRESULT hr = context.palette->SetEntries(0, 1, 254, entries.data()); hr < 0)
    Trace("RestorePalette setting 8 bit palette failed=%d\n", int(hr));
}

// The palette is set before the flip, so that a picture coming from the colour does not flash up
// in its normal colours. The primary surface must exist, which FullScreen256ColorFade checks
// beforehand.
bool Effect_ColorFadeFullScreen8(IDirectDrawSurface* picture, double fraction, std::uint32_t colour) {
  const FadeContext& context = GetFadeContext();
  SetFadePalette(fraction, colour);
  if (!picture || !context.backBuffer || dd::CopyPicture(context.backBuffer, picture) < 0) {
    Trace("Effect_ColorFadeFullScreen8 CopyMaxSurface2DisplaySizedSurface failed to cut\n");
    RestorePalette();
    return false;
  }
  context.primary->Flip(nullptr, DDFLIP_WAIT);
  return true;
}

// Returns 0 on failure, 1 when the fade ended or was aborted.
int FullScreen256ColorFade(IDirectDrawSurface* picture, std::uint32_t colour, bool fromColour, std::uint32_t steps) {
  const FadeContext& context = GetFadeContext();
  if (context.depth != 8 || !context.primary) {
    Trace("Unsupported depth for Full Screen 256 Color Fade=%d\n", int(context.depth));
    return 0;
  }
  // No steps means straight to the end: one step.
  steps = std::max<std::uint32_t>(steps, 1);
  // The fade colour has red in its lowest byte while the palette search takes red in the highest,
  // so the outer bytes swap: 0x0000FF becomes 0xFF0000.
  const std::uint8_t target = NearestPaletteIndex((colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF));
  EffectSystemHooks& hooks = FadeHooks();
  hooks.LowerAudioPriority();
  CPriority priority;
  priority.Set(hooks.HighestPriorityClass(), 15);
  // Every return from here on must go through this, or the raised priority and the lowered audio
  // priority would stay.
  auto finish = [&](int result) {
    priority.Restore();
    hooks.RaiseAudioPriority();
    return result;
  };
  // Both ends are included: 4 steps from the colour run x through 1, 0.75, 0.5, 0.25 and 0.
  for (std::uint32_t i = 0; i <= steps && !FadeAborted(); ++i) {
    const double x = double(fromColour ? steps - i : i) / steps;
    if (i == 0 && !Effect_ColorFadeFullScreen8(picture, x, colour)) return finish(0);
    SetFadePalette(x, colour);
  }
  if (FadeAborted()) {
    RestorePalette();
    return finish(1);
  }
  // The last step had x 0, so the normal palette is already in place.
  if (fromColour) return finish(1);
  if (SafeColourFill(context.backBuffer, RECT{0, 0, 640, 480}, target) < 0) {
    Trace("Failed to clear surface to requested fade color\n");
    RestorePalette();
    return finish(0);
  }
  if (dd::FlipAndWait(context.primary) < 0) {
    Trace("Failed to FlipAndWait4Flip to requested fade color\n");
    RestorePalette();
    return finish(0);
  }
  // Only now that the filled page is shown may the normal palette return; before the flip it would
  // bring the picture back in full colour.
  RestorePalette();
  return finish(1);
}

}  // namespace vireo
