// The graphic slots: pictures from files, plain colours, cuts to the screen and the icon of it.
#include "base/diagnostics.h"
#include "display/flip_wait.h"
#include "display/pixels.h"
#include "display/surfaces.h"
#include "engine/commands.h"
#include "engine/engine_runtime.h"
#include "pictures/bmp_writer.h"
#include "pictures/border_plot.h"
#include "vireo/engine.h"

namespace vireo::engine {
namespace {

// Commands that draw or flip need play mode, not only a load depth.
HRESULT RequirePlayMode(VireoState& state, int line) {
  // The back buffer is part of the test because the cuts draw into it before they flip.
  if (state.currentMode && state.primarySurface && state.backBuffer) return S_OK;
  return Report(VIREO_E_PLAY_DEPTH, kModule, line);
}

HRESULT FlipBackBuffer(VireoState& state) { return FlipAndWait(state.primarySurface); }

}  // namespace

HRESULT GraphicsSetBackgroundColor(int red, int green, int blue) {
  // Creates the state if there is none, so the colour can be set before the engine is started.
  if (const HRESULT created = EnsureVireoState(); FAILED(created)) return Report(created, kModule, __LINE__);
  // GraphicsLoadFile reads this colour at each load, so a change affects later pictures and not
  // those already in a slot.
  GetVireoState()->backgroundColour = PackBgr(red, green, blue);
  return S_OK;
}

HRESULT GraphicsLoadFile(const char* fileName, double scaleFactor, double horizPosition, double vertPosition,
                         int flags, int* gfxID) {
  // Handles start at 1, so a caller that ignores the return code still sees 0 after a failure. The
  // pointer itself may be null.
  if (gfxID) *gfxID = 0;
  VireoState* state = GetVireoState();
  if (!state) return Report(VIREO_E_PLAY_DEPTH, kModule, __LINE__);
  if (state->errorTest == 7) return Report(VIREO_E_LOAD_PICTURE, kModule, __LINE__);
  const int position = flags & kLoadPositionMask;
  // Position values 1 and 2 are refused; of the others, kLoadPositioned alone sets offScreen in
  // the request.
  if (position == 1 || position == 2) return Report(VIREO_E_UNSUPPORTED_PARAMETERS, kModule, __LINE__);
  // The scale bits overrule the scaleFactor argument: one replaces it with 0, the other with -1.
  // Both bits together contradict each other and are refused, and with neither the argument
  // stands.
  switch (flags & kLoadScaleMask) {
    case kLoadScaleZero: scaleFactor = 0; break;
    case kLoadScaleMinusOne: scaleFactor = -1; break;
    case kLoadScaleMask: return Report(VIREO_E_UNSUPPORTED_PARAMETERS, kModule, __LINE__);
    default: break;
  }
  // Loading needs the depth of a current mode but no surfaces, so pictures can be prepared before
  // play mode.
  if (const HRESULT mode = RequireCurrentMode(*state, __LINE__); FAILED(mode)) return mode;
  int slot = 0;
  // The slot comes back as a handle counted from 1, hence the slot - 1 below: handle 1 lives in
  // graphics[0].
  if (const HRESULT found = FindFreeSlot(state->graphics, slot); FAILED(found)) return Report(found, kModule, __LINE__);
  PicturePlacementRequest request;
  request.offScreen = position == kLoadPositioned;
  request.horizontal = horizPosition;
  request.vertical = vertPosition;
  request.scaleFactor = scaleFactor;
  request.backgroundColour = state->backgroundColour;
  request.displayBitsPerPixel = state->currentMode->depth;
  IDirectDrawSurface* surface = nullptr;
  if (!fileName || !SimpleLoadPicFileSurface(Runtime().directDraw, nullptr, fileName, request, &surface))
    return Report(VIREO_E_LOAD_PICTURE, kModule, __LINE__);
  // The slot is filled only after the load has succeeded, so a failure leaves it free. From here
  // it owns the surface until it is freed.
  state->graphics[std::size_t(slot - 1)] = surface;
  if (gfxID) *gfxID = slot;
  return S_OK;
}

HRESULT GraphicsLoadColor(int red, int green, int blue, int* gfxID) {
  if (gfxID) *gfxID = 0;
  VireoState* state = GetVireoState();
  if (!state) return Report(VIREO_E_PLAY_DEPTH, kModule, __LINE__);
  if (state->errorTest == 8) return Report(E_OUTOFMEMORY, kModule, __LINE__);
  if (const HRESULT mode = RequireCurrentMode(*state, __LINE__); FAILED(mode)) return mode;
  int slot = 0;
  if (const HRESULT found = FindFreeSlot(state->graphics, slot); FAILED(found)) return Report(found, kModule, __LINE__);
  IDirectDrawSurface* surface = nullptr;
  // This call takes PackRgb, with red in the high byte: 255, 0, 0 becomes 0x00FF0000. The
  // background colour is packed the other way round and would be 0x000000FF.
  const HRESULT made =
      CreateColourSurface(Runtime().directDraw, PackRgb(red, green, blue), state->currentMode->depth, &surface);
  if (FAILED(made)) return Report(made, kModule, __LINE__);
  state->graphics[std::size_t(slot - 1)] = surface;
  if (gfxID) *gfxID = slot;
  return S_OK;
}

HRESULT GraphicsFree(int gfxID) {
  VireoState* state = GetVireoState();
  const int index = SlotIndex(gfxID);
  if (!state || index < 0 || !state->graphics[std::size_t(index)])
    return Report(VIREO_E_INVALID_HANDLE, kModule, __LINE__);
  state->graphics[std::size_t(index)]->Release();
  // Clearing the slot makes the old handle invalid, so freeing it twice gives an error and not a
  // second Release. The slot can then be used again, so a later load may return the same number.
  state->graphics[std::size_t(index)] = nullptr;
  return S_OK;
}

HRESULT CutToGraphic(int gfxID) {
  VireoState* state = GetVireoState();
  const int index = SlotIndex(gfxID);
  if (!state || index < 0 || !state->graphics[std::size_t(index)])
    return Report(VIREO_E_INVALID_HANDLE, kModule, __LINE__);
  if (const HRESULT mode = RequirePlayMode(*state, __LINE__); FAILED(mode)) return mode;
  // The picture is drawn out of sight and then flipped into view. If the blit fails there is no
  // flip, and the screen keeps what it showed.
  HRESULT result = BlitToBackBuffer(state->graphics[std::size_t(index)], state->backBuffer);
  if (SUCCEEDED(result)) result = FlipBackBuffer(*state);
  return Report(result, kModule, __LINE__);
}

HRESULT CutToColor(int red, int green, int blue) {
  VireoState* state = GetVireoState();
  if (!state) return Report(VIREO_E_PLAY_DEPTH, kModule, __LINE__);
  if (const HRESULT mode = RequirePlayMode(*state, __LINE__); FAILED(mode)) return mode;
  // ClearSurface writes a raw pixel value, so the colour is first converted for the depth of the
  // current mode.
  const DWORD pixel = ColourToPixel(PackRgb(red, green, blue), state->currentMode->depth);
  HRESULT result = ClearSurface(state->backBuffer, pixel);
  if (SUCCEEDED(result)) result = FlipBackBuffer(*state);
  return Report(result, kModule, __LINE__);
}

HRESULT GraphicsMakeIcon(const char* fileName, int width, int height) {
  VireoState* state = GetVireoState();
  if (!state) return Report(VIREO_E_PLAY_DEPTH, kModule, __LINE__);
  if (const HRESULT mode = RequirePlayMode(*state, __LINE__); FAILED(mode)) return mode;
  // The icon is made from the primary surface, that is, from what is on screen at the moment. A
  // null name is caught before the call and reported like a failed save.
  if (!fileName || !MakeIcon(Runtime().directDraw, state->primarySurface, state->currentMode->depth, fileName, width,
                             height))
    return Report(VIREO_E_FILE_SAVE, kModule, __LINE__);
  return S_OK;
}

}  // namespace vireo::engine
