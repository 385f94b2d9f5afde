#pragma once
// Colour fades and cross-fades over the full screen (or a box of it), written straight into the
// visible surface level by level, and the 8-bit colour fade that changes the palette instead.

#include <cstdint>

#include "fades/fade_waits.h"
#include "win/ddraw.h"

namespace vireo {

inline constexpr int kFadePixelsPerPass = 32;

// 1 on success or when aborted, 0 on failure. The box is in the (second) picture; `destination`
// is where it lands on the screen. With `seconds` above 0 the levels are spread evenly over that
// time after the set-up (the first at once, the last at its end), so that a machine faster than
// the estimate planned for does not end the fade early; 0 runs them as fast as the slices allow.
int ColorFade(IDirectDrawSurface* source, std::uint32_t colour, bool fromColour, RECT box, POINT destination,
              std::uint32_t alphaLevels, std::uint32_t cpuPercent, FadeStats* stats, double seconds = 0);
int CrossFade(IDirectDrawSurface* first, IDirectDrawSurface* second, RECT box, POINT firstPoint, POINT destination,
              std::uint32_t alphaLevels, std::uint32_t cpuPercent, FadeStats* stats, double seconds = 0);

// 8-bit play: the palette moves towards (or from) the colour in `steps` steps.
int FullScreen256ColorFade(IDirectDrawSurface* picture, std::uint32_t colour, bool fromColour, std::uint32_t steps);
void SetFadePalette(double fraction, std::uint32_t colour);
void RestorePalette();
bool Effect_ColorFadeFullScreen8(IDirectDrawSurface* picture, double fraction, std::uint32_t colour);

// The level of step i of n: t x 255 / n rounded, t = n - i when fading from the colour, else i.
int FadeLevel(std::uint32_t step, std::uint32_t steps, bool fromColour);

}  // namespace vireo
