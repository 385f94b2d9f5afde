/*
 * Flips the display, waits for flips, blits and the vertical retrace, and learns which busy
 * answers a display can be asked through. The Test functions wait with both busy answers
 * tolerated, then update the shared tolerances from the final answer; the plain wait functions
 * read those tolerances on later calls. PlayFlip puts the pieces together for play: optional
 * markers, a pause to keep flips apart, then the flip itself, whose time is saved for the next
 * call's pause.
 */
#include "display/flip_wait.h"

#include "base/diagnostics.h"
#include "base/engine_palette.h"
#include "base/vireo_state.h"
#include "display/cycle_counter.h"
#include "display/display_facts.h"
#include "display/palette_port.h"
#include "display/surface_calls.h"

namespace vireo {
namespace {

constexpr const char* kModule = "Helpers";

bool IsBusy(HRESULT hr) { return hr == DDERR_SURFACEBUSY || hr == DDERR_WASSTILLDRAWING; }

// Clears the retry flags an operation's final answer shows the display cannot honour.
void LearnFrom(HRESULT hr, bool& busyOk, bool& stillDrawingOk) {
  // Success changes nothing: flags are only cleared here, so one cleared by an earlier test stays
  // cleared.
  if (hr == DD_OK) return;
  if (hr == DDERR_SURFACEBUSY) {
    busyOk = false;
  } else if (hr == DDERR_WASSTILLDRAWING) {
    stillDrawingOk = false;
  } else {
    busyOk = stillDrawingOk = false;
  }
}

HRESULT Quiet(HRESULT hr, int line) { return IsBusy(hr) ? hr : Report(hr, kModule, line); }

// DEBUGFLIPVIACOLOR0 and what it writes to, from the engine state.
struct Colour0Marking {
  int mode = 0;
  int depth = 0;
  IDirectDrawPalette* palette = nullptr;
};

Colour0Marking CurrentColour0Marking() {
  Colour0Marking marking;
  // Without an engine state the mode stays 0 and the palette null, and MarkFlipColour0 then writes
  // nothing.
  if (VireoState* state = GetVireoState()) {
    marking.mode = state->debugFlipViaColor0;
    marking.palette = state->palette;
  }
  marking.depth = CurrentPlayDepth();
  return marking;
}

HRESULT BackBufferOf(IDirectDrawSurface* primary, IDirectDrawSurface** back) {
  DDSCAPS caps{DDSCAPS_BACKBUFFER};
  return SafeGetAttachedSurface(primary, &caps, back);
}

}  // namespace

HRESULT FlipWithWaits(IDirectDrawSurface* primary, int spin, double seconds) {
  const FlipTolerances t = CurrentTolerances();
  const HRESULT hr = TolerantWait([&] { return SafeFlip(primary, nullptr, 0); }, t.flipBusyOk,
                                  t.flipStillDrawingOk, seconds, spin);
  return Report(hr, kModule, __LINE__);
}

HRESULT WaitForFlipDone(IDirectDrawSurface* primary, int spin, double seconds) {
  const FlipTolerances t = CurrentTolerances();
  const HRESULT hr = TolerantWait([&] { return SafeGetFlipStatus(primary, DDGFS_ISFLIPDONE); }, t.flipStatusBusyOk,
                                  t.flipStatusStillDrawingOk, seconds, spin);
  return Report(hr, kModule, __LINE__);
}

HRESULT WaitForVerticalBlank(IDirectDrawSurface* surface, int spin, double seconds) {
  // When the tolerances say the retrace wait does not work, success is returned at once, so an
  // unsynced PlayFlip goes straight to its flip.
  if (!CurrentTolerances().vblankWaitOk) return S_OK;
  IDirectDraw* directDraw = nullptr;
  if (HRESULT hr = DirectDrawOfSurface(surface, &directDraw); FAILED(hr)) return hr;
  const HRESULT hr = TolerantWait([&] { return directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr); },
                                  true, true, seconds, spin);
  directDraw->Release();
  return Report(hr, kModule, __LINE__);
}

HRESULT WaitForBlits(IDirectDrawSurface* surface, int spin, double seconds) {
  const FlipTolerances t = CurrentTolerances();
  HRESULT hr = TolerantWait([&] { return SafeGetBltStatus(surface, DDGBS_ISBLTDONE); }, t.bltDoneBusyOk,
                            t.bltDoneStillDrawingOk, seconds, spin);
  // The second wait asks whether a new blit can start, which matters only once the earlier ones
  // are done.
  if (SUCCEEDED(hr))
    hr = TolerantWait([&] { return SafeGetBltStatus(surface, DDGBS_CANBLT); }, t.canBltBusyOk,
                      t.canBltStillDrawingOk, seconds, spin);
  return Report(hr, kModule, __LINE__);
}

HRESULT FlipAndWait(IDirectDrawSurface* primary, int spin) {
  if (HRESULT hr = FlipWithWaits(primary, spin); FAILED(hr)) return hr;
  return WaitForFlipDone(primary, spin);
}

HRESULT TestSafeFlip(IDirectDrawSurface* primary) {
  // Both retries are allowed whatever was learned before, so the final answer shows the display's
  // own behaviour.
  const HRESULT hr =
      TolerantWait([&] { return SafeFlip(primary, nullptr, 0); }, true, true, kTestWaitSeconds, 1);
  FlipTolerances t = CurrentTolerances();
  LearnFrom(hr, t.flipBusyOk, t.flipStillDrawingOk);
  SetTolerances(t);
  return Quiet(hr, __LINE__);
}

HRESULT TestFlipStatus(IDirectDrawSurface* primary) {
  const HRESULT hr = TolerantWait([&] { return SafeGetFlipStatus(primary, DDGFS_ISFLIPDONE); }, true, true,
                                  kTestWaitSeconds, 1);
  FlipTolerances t = CurrentTolerances();
  LearnFrom(hr, t.flipStatusBusyOk, t.flipStatusStillDrawingOk);
  SetTolerances(t);
  return Quiet(hr, __LINE__);
}

HRESULT TestVerticalBlank(IDirectDrawSurface* primary) {
  IDirectDraw* directDraw = nullptr;
  HRESULT hr = DirectDrawOfSurface(primary, &directDraw);
  if (SUCCEEDED(hr)) {
    hr = TolerantWait([&] { return directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr); }, true, true,
                      kTestWaitSeconds, 1);
    directDraw->Release();
  }
  FlipTolerances t = CurrentTolerances();
  // Unlike the other flags this one is set both ways, and failing to reach the DirectDraw object
  // also clears it.
  t.vblankWaitOk = hr == DD_OK;
  SetTolerances(t);
  return Quiet(hr, __LINE__);
}

HRESULT TestSafeWait4Blits(IDirectDrawSurface* primary, IDirectDrawSurface* source) {
  IDirectDrawSurface* back = nullptr;
  if (HRESULT hr = BackBufferOf(primary, &back); FAILED(hr)) return Report(hr, kModule, __LINE__);
  RECT pixel{0, 0, 1, 1};
  // A one-pixel blit gives the status calls something to wait for. A busy answer still goes on to
  // them; another failure leaves the tolerances as they were.
  HRESULT hr = SafeBltFast(back, 0, 0, source, &pixel, DDBLTFAST_NOCOLORKEY);
  FlipTolerances t = CurrentTolerances();
  if (SUCCEEDED(hr) || IsBusy(hr)) {
    const HRESULT done = TolerantWait([&] { return SafeGetBltStatus(back, DDGBS_ISBLTDONE); }, true, true,
                                      kBlitTestSeconds, 1);
    LearnFrom(done, t.bltDoneBusyOk, t.bltDoneStillDrawingOk);
    const HRESULT can = TolerantWait([&] { return SafeGetBltStatus(back, DDGBS_CANBLT); }, true, true,
                                     kBlitTestSeconds, 1);
    LearnFrom(can, t.canBltBusyOk, t.canBltStillDrawingOk);
    // The first answer other than DD_OK wins: still drawing, then DD_OK, returns still drawing and
    // clears only bltDoneStillDrawingOk.
    hr = done != DD_OK ? done : can;
  }
  SetTolerances(t);
  back->Release();
  return Quiet(hr, __LINE__);
}

HRESULT PlayFlip(IDirectDrawSurface* primary, DWORD flags, int minFields, double cyclesPerField,
                 std::uint64_t* flipTime) {
  const Colour0Marking colour0 = CurrentColour0Marking();
  if (flags & kPlayFlipMarkColour0) MarkFlipColour0(colour0.mode, colour0.depth, colour0.palette, 255, 0, 0);
  if (flags & kPlayFlipMarkerBar) {
    IDirectDrawSurface* back = nullptr;
    // The bar is four pixels wide, 320 to 323. Failures here are ignored, so a marker cannot stop
    // the flip.
    if (SUCCEEDED(BackBufferOf(primary, &back))) {
      DDBLTFX fx{};
      fx.dwSize = sizeof fx;
      fx.dwFillColor = 0xFFFF;
      RECT bar{320, 0, 324, 480};
      SafeBlt(back, &bar, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
      WaitForBlits(back);
      back->Release();
    }
  }
  const std::uint64_t previous = LastFlipTime();
  // A previous time of 0 means no flip yet or a disabled counter, so there is nothing to keep a
  // distance from.
  if (minFields > 0 && previous != 0 && cyclesPerField > 0) {
    // At 5,000,000 cycles per field, 2 fields give 2.2 * 5,000,000 = 11,000,000 cycles from the
    // last flip. If 8,000,000 have passed on a 300 MHz clock, the loop below waits 3,000,000
    // cycles, or 0.01 s.
    const double spacing = (double(minFields) + 0.2) * cyclesPerField;
    const std::uint64_t due = previous + std::uint64_t(spacing);
    double clock = 0;
    CpuClock(clock);
    const std::uint64_t now = ReadCycleCounter();
    // Both counts are unsigned, so due - now would wrap to a huge wait if the moment had passed.
    if (clock > 0 && now < due) {
      const Deadline deadline = DeadlineIn(double(due - now) / clock);
      while (!DeadlinePassed(deadline)) {
      }
    }
  }
  HRESULT hr = S_OK;
  std::uint64_t flippedAt = 0;
  // With synced flips the time is taken when the flip call returns, before waiting for its
  // completion. Otherwise the retrace is awaited first, and a failure there skips the flip.
  if (CurrentTolerances().syncedFlip) {
    hr = FlipWithWaits(primary);
    flippedAt = ReadCycleCounter();
    if (SUCCEEDED(hr)) hr = WaitForFlipDone(primary);
  } else {
    hr = WaitForVerticalBlank(primary);
    if (SUCCEEDED(hr)) hr = FlipWithWaits(primary);
    flippedAt = ReadCycleCounter();
  }
  if ((flags & kPlayFlipReportTime) && flipTime) *flipTime = flippedAt;
  SetLastFlipTime(flippedAt);
  // Black ends the red set at the start, so the colour shows how long the call took, pause
  // included.
  if (flags & kPlayFlipMarkColour0) MarkFlipColour0(colour0.mode, colour0.depth, colour0.palette, 0, 0, 0);
  return hr;
}

void MarkFlipColour0(int mode, int depth, IDirectDrawPalette* playPalette, std::uint8_t red, std::uint8_t green,
                     std::uint8_t blue) {
  const std::uint8_t index = depth == 8 ? NearestPaletteIndex(0x000000) : 0;
  // Mode 1 writes to the palette ports and mode 2 goes through the DirectDraw palette; another
  // mode, or mode 2 without a palette, does nothing.
  if (mode == 1) {
    WritePaletteEntryToPorts(index, red, green, blue);
  } else if (mode == 2 && playPalette) {
    PALETTEENTRY entry{red, green, blue, 0};
    playPalette->SetEntries(0, index, 1, &entry);
  }
}

}  // namespace vireo
