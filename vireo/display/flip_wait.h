#pragma once
// Flips and waits in step with the display, each bounded in time, and the tests the analysis runs
// to learn which "busy" answers of a mode may be asked again.

#include <cstdint>

#include "win/ddraw.h"

namespace vireo {

inline constexpr double kPlayWaitSeconds = 1.0 / 3.0;
inline constexpr double kTestWaitSeconds = 1.0 / 30.0;
inline constexpr double kBlitTestSeconds = 0.05;
inline constexpr double kBlitWaitSeconds = 0.5;

// Calls `operation` until it answers something other than a result the flags allow to retry, or
// the deadline passes; a busy or still-drawing answer whose retry flag is off counts as success.
template <class Operation>
HRESULT TolerantWait(Operation operation, bool busyOk, bool stillDrawingOk, double seconds, int spin);

// `spin` is 1 in the analysis tests and 0 at play time (see YieldRound).
HRESULT FlipWithWaits(IDirectDrawSurface* primary, int spin = 0, double seconds = kPlayWaitSeconds);
HRESULT WaitForFlipDone(IDirectDrawSurface* primary, int spin = 0, double seconds = kPlayWaitSeconds);
// Waits for the vertical blank through the surface's DirectDraw object, when the mode allows it.
HRESULT WaitForVerticalBlank(IDirectDrawSurface* surface, int spin = 0, double seconds = kPlayWaitSeconds);
HRESULT WaitForBlits(IDirectDrawSurface* surface, int spin = 0, double seconds = kBlitWaitSeconds);
HRESULT FlipAndWait(IDirectDrawSurface* primary, int spin = 0);

// The analysis tests on a mode's primary surface; each clears the tolerances its display fails.
HRESULT TestSafeFlip(IDirectDrawSurface* primary);
HRESULT TestFlipStatus(IDirectDrawSurface* primary);
HRESULT TestVerticalBlank(IDirectDrawSurface* primary);
// A 1 x 1 fast blit from `source` to the back buffer, then the blit-done and can-blit tests.
HRESULT TestSafeWait4Blits(IDirectDrawSurface* primary, IDirectDrawSurface* source);

// Play flips.
inline constexpr DWORD kPlayFlipMarkColour0 = 1;
inline constexpr DWORD kPlayFlipMarkerBar = 2;
inline constexpr DWORD kPlayFlipReportTime = 4;
// Spaces flips by at least minFields + 0.2 fields (minFields 0: no spacing), flips in step with
// the retrace as the mode allows, and records the flip's time.
HRESULT PlayFlip(IDirectDrawSurface* primary, DWORD flags, int minFields, double cyclesPerField,
                 std::uint64_t* flipTime);

// DEBUGFLIPVIACOLOR0: palette colour 0 (black's index at 8 bits, else 0) becomes the colour given,
// through the card's ports (mode 1) or the play palette (mode 2).
void MarkFlipColour0(int mode, int depth, IDirectDrawPalette* playPalette, std::uint8_t red, std::uint8_t green,
                     std::uint8_t blue);

}  // namespace vireo

#include "display/flip_wait_impl.h"
