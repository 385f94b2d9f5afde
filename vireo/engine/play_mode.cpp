// Entering and leaving full-screen play mode, the load depth without play mode, and the facts
// of the analysed modes clients ask before they choose a depth.
#include <algorithm>
#include <array>
#include <cstring>

#include "analysis/mode_ranking.h"
#include "base/diagnostics.h"
#include "base/engine_palette.h"
#include "display/display_facts.h"
#include "display/flip_tolerances.h"
#include "display/surfaces.h"
#include "display/windows_identity.h"
#include "effects/video_fx.h"
#include "engine/commands.h"
#include "engine/engine_runtime.h"
#include "fades/fade_context.h"
#include "fades/fade_tables.h"
#include "fades/fades.h"
#include "win/kernel.h"
#include "win/user.h"

namespace vireo::engine {
namespace {

constexpr HRESULT kExclusiveAlreadySet = static_cast<HRESULT>(0x88760245u);
// DirectDraw accepts the exclusive flag only together with the full-screen flag. The reboot flag
// keeps Ctrl+Alt+Del working, and the last one forbids DirectDraw to minimise or restore the
// window on activation.
constexpr DWORD kExclusiveLevel = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT | DDSCL_NOWINDOWCHANGES;
constexpr int kModeAttempts = 10;

bool ShowCursorAllowed() { return DisableShowCursor().load() == 0; }

// Play mode asks for the level on each attempt and again before it makes the surfaces, so the
// answer that it is already held counts as success.
HRESULT SetExclusive(VireoState& state) {
  const HRESULT result = state.directDraw->SetCooperativeLevel(state.engineWindow, kExclusiveLevel);
  if (result == kExclusiveAlreadySet) return S_OK;
  return result;
}

// Compares width and height alone: a 640 by 480 screen at another depth or refresh rate still
// matches. DirectDraw needs dwSize filled in before the call.
bool DisplayModeIs(VireoState& state, const ModeResult& mode) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (state.directDraw->GetDisplayMode(&desc) != DD_OK) return false;
  return desc.dwWidth == mode.width && desc.dwHeight == mode.height;
}

// Success is judged by reading the mode back, not by what SetDisplayMode returned. A failed call
// is only reported, and the loop tries again at once, ten times at most.
HRESULT SetPlayDisplayMode(VireoState& state, const ModeResult& mode) {
  for (int attempt = 0; attempt < kModeAttempts; ++attempt) {
    WindowToTop(state.engineWindow);
    if (const HRESULT result = SetExclusive(state); FAILED(result)) Report(result, kModule, __LINE__);
    WindowToTop(state.engineWindow);
    const HRESULT set = state.directDraw->SetDisplayMode(mode.width, mode.height, mode.modeBits, mode.refreshHz, 0);
    if (FAILED(set)) Report(set, kModule, __LINE__);
    WindowToTop(state.engineWindow);
    if (DisplayModeIs(state, mode)) return S_OK;
  }
  return VIREO_E_SET_DISPLAY_MODE;
}

// The palette is made once and reused until FreePlayMode drops it. It goes on the primary surface
// before that surface is cleared.
HRESULT CreatePlayPalette(VireoState& state) {
  if (!state.palette) {
    std::array<PALETTEENTRY, 256> entries{};
    const PaletteTable& table = EnginePalette();
    for (std::size_t i = 0; i < entries.size(); ++i)
      entries[i] = PALETTEENTRY{table[i].red, table[i].green, table[i].blue, table[i].flags};
    // Without DDPCAPS_ALLOW256 DirectDraw keeps entries 0 and 255 for black and white, whatever
    // the table holds there.
    const HRESULT created =
        state.directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries.data(), &state.palette, nullptr);
    if (FAILED(created)) return created;
  }
  if (const HRESULT set = state.primarySurface->SetPalette(state.palette); FAILED(set)) return set;
  Sleep(20);
  if (const HRESULT cleared = ClearToBlack(state.primarySurface); FAILED(cleared)) return cleared;
  if (OnWindowsNT() && WindowsIdentity().osCode == 4) Sleep(100);
  return S_OK;
}

// What was made before a failure stays in the state, so the caller must run FreePlayMode to
// release it. The primary surface comes first because the back buffer is fetched from it.
HRESULT CreatePlaySurfaces(VireoState& state, const ModeResult& mode) {
  IDirectDraw* directDraw = Runtime().directDraw;
  WindowToTop(state.engineWindow);
  if (const HRESULT result = SetExclusive(state); FAILED(result)) Report(result, kModule, __LINE__);
  WindowToTop(state.engineWindow);
  if (const HRESULT result = CreatePrimarySurface(directDraw, &state.primarySurface); FAILED(result)) return result;
  WindowToTop(state.engineWindow);
  if (const HRESULT result = GetBackBuffer(state.primarySurface, &state.backBuffer); FAILED(result)) return result;
  const bool systemMemory = !IsAccelerated(mode);
  if (const HRESULT result = CreateVideoBuffers(directDraw, state.workBuffers, systemMemory); FAILED(result))
    return result;
  if (mode.depth == 8) return CreatePlayPalette(state);
  return S_OK;
}

}  // namespace

// Answers from the analysed mode without switching the display. The first test that applies wins,
// and speed counts only when the refresh is good: an accelerated but slow mode with rating 6 and
// no good refresh gives VIREO_W_NONSTANDARD_MODE, not VIREO_W_GRAPHICS_SLOW.
HRESULT CheckPlayMode(int depth, double* refreshHz) {
  VireoState* state = GetVireoState();
  if (state && state->errorTest == 4) return Report(VIREO_W_DISPLAY_EMULATED, kModule, __LINE__);
  if (refreshHz) *refreshHz = 0;
  const ModeResult* mode = ModeResultForDepth(depth);
  // A depth without a mode is an ordinary answer: S_FALSE goes back without a report, and the
  // refresh rate stays 0.
  if (!mode || !IsPresent(*mode)) return S_FALSE;
  if (refreshHz) *refreshHz = mode->measuredRefresh;
  HRESULT result;
  if (!IsAccelerated(*mode)) result = VIREO_W_DISPLAY_EMULATED;
  else if (HasGoodRefresh(*mode)) result = IsFast(*mode) ? S_OK : VIREO_W_GRAPHICS_SLOW;
  else if (mode->refreshRating == 6) result = VIREO_W_NONSTANDARD_MODE;
  else result = VIREO_W_BAD_REFRESH_RATES;
  return Report(result, kModule, __LINE__);
}

// Takes down a complete or half-built play mode. The palette, back buffer and primary surface are
// tested before release and set to null after it, so InitPlayMode can call this from each of its
// later failures.
HRESULT FreePlayMode(bool hideWindow) {
  VireoState* state = GetVireoState();
  if (!state) return S_OK;
  const bool wasPlaying = state->primarySurface != nullptr;
  state->currentMode = nullptr;
  // Blanking has to come before the releases below, while there are still surfaces to fill.
  if (state->primarySurface) ClearSurface(state->primarySurface, 0);
  if (state->backBuffer) ClearSurface(state->backBuffer, 0);
  for (IDirectDrawSurface* buffer : state->workBuffers)
    if (buffer) ClearSurface(buffer, 0);
  if (wasPlaying && OnWindowsNT() && WindowsIdentity().osCode == 4) Sleep(100);
  ReleaseAll(std::span<IDirectDrawSurface*>(state->graphics));
  ReleaseAll(std::span<IDirectDrawSurface*>(state->workBuffers));
  for (int slot = 0; slot < kHandleSlots; ++slot) {
    ReleaseAuxSources(*state, slot);
    delete state->effects[std::size_t(slot)];
    state->effects[std::size_t(slot)] = nullptr;
  }
  if (state->palette) state->palette->Release();
  state->palette = nullptr;
  // The attached back buffer holds a reference of its own.
  if (state->backBuffer) state->backBuffer->Release();
  state->backBuffer = nullptr;
  if (state->primarySurface) state->primarySurface->Release();
  state->primarySurface = nullptr;
  Runtime().forceRegistry.Restore();
  if (state->directDraw) state->directDraw->RestoreDisplayMode();
  FreeAllRandomLuts();
  FreeAllFadeLuts();
  if (hideWindow && state->engineWindow)
    SetWindowPos(state->engineWindow, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
  if (ShowCursorAllowed()) ShowCursor(TRUE);
  return S_OK;
}

// Builds play mode in a fixed order: display mode, surfaces, fade context, fade tables.
// currentMode is cleared first and set again only when all of them succeeded, so a failed start
// leaves it null and windowOut at 0.
HRESULT InitPlayMode(int depth, int* windowOut) {
  if (windowOut) *windowOut = 0;
  VireoState* state = GetVireoState();
  if (!state || !state->directDraw) return Report(VIREO_E_PLAY_DEPTH, kModule, __LINE__);
  state->currentMode = nullptr;
  if (ShowCursorAllowed()) ShowCursor(FALSE);
  ModeResult* mode = ModeResultForDepth(depth);
  if (!mode || !IsPresent(*mode) || state->errorTest == 6) {
    FreePlayMode(true);
    return Report(VIREO_E_PLAY_DEPTH, kModule, __LINE__);
  }
  SetTolerances(TolerancesOfMode(*mode));
  // The line is a parameter because __LINE__ written inside the lambda would give the same line
  // for each failure.
  auto fail = [](HRESULT code, int line) {
    FreePlayMode(true);
    return Report(code, kModule, line);
  };
  if (const HRESULT forced = Runtime().forceRegistry.Force(); FAILED(forced)) return fail(forced, __LINE__);
  if (const HRESULT set = SetPlayDisplayMode(*state, *mode); FAILED(set)) return fail(set, __LINE__);
  if (const HRESULT made = CreatePlaySurfaces(*state, *mode); FAILED(made)) return fail(made, __LINE__);

  SetAbort(false);
  state->audioStarted = 0;
  state->audioFailed = 0;
  if (Runtime().audioDriver) Runtime().audioDriver->NewSession();
  // A fast mode gets 1 MiB, about 5.94 seconds at 176400 bytes per second; a slower one gets 2
  // MiB, about 11.89 seconds.
  const DWORD audioBytes = IsFast(*mode) ? 0x100000u : 0x200000u;
  state->audioBufferSeconds = double(audioBytes) / 176400.0;
  state->backgroundColour = 0;

  // Filled only now because it takes the surface and palette pointers as they stand, without
  // adding references.
  FadeContext context;
  context.depth = mode->depth;
  context.ticksPerField = mode->cyclesPerField;
  context.ticksPerSecond = mode->cpuClock;
  context.primary = state->primarySurface;
  context.abortFlag = &Runtime().abortWord;
  context.backBuffer = state->backBuffer;
  context.palette = state->palette;
  context.enginePalette = &EnginePalette();
  context.directDraw = Runtime().directDraw;
  if (!Runtime().hooks) Runtime().hooks = MakeEngineHooks();
  context.hooks = Runtime().hooks.get();
  SetFadeContext(context);

  if (mode->depth != 8 && !CreateBlackFadeLut(mode->depth)) return fail(VIREO_E_FADE_TABLES, __LINE__);
  if (!CreateScreenRandomLuts(int(kPlayWidth), int(kPlayHeight), mode->depth, kFadePixelsPerPass))
    return fail(VIREO_E_RANDOM_ACCESS_TABLES, __LINE__);

  state->currentMode = mode;
  if (windowOut) *windowOut = static_cast<int>(reinterpret_cast<std::intptr_t>(state->engineWindow));
  WindowToTop(state->engineWindow);
  return S_OK;
}

// The abort is raised before the audio stops and the surfaces go. InitPlayMode lowers it again for
// the next session.
HRESULT StopPlayMode(int hideWindow) {
  SetAbort(true);
  StopAudio(0.0f);
  return FreePlayMode(hideWindow != 0);
}

// Chooses the mode for loading without switching the display. An unusable depth also takes down a
// running play mode, hides the window and leaves no current mode.
HRESULT SetLoadDepth(int depth) {
  VireoState* state = GetVireoState();
  if (!state) return Report(VIREO_E_PLAY_DEPTH, kModule, __LINE__);
  state->currentMode = nullptr;
  ModeResult* mode = ModeResultForDepth(depth);
  if (mode && IsPresent(*mode)) {
    // Pictures made outside play mode need DirectDraw to have a cooperative level.
    if (!state->primarySurface && state->directDraw && state->engineWindow)
      state->directDraw->SetCooperativeLevel(state->engineWindow, DDSCL_NORMAL);
    state->currentMode = mode;
    return S_OK;
  }
  FreePlayMode(true);
  return Report(VIREO_E_PLAY_DEPTH, kModule, __LINE__);
}

HRESULT GetModeResults(int depth, ModeResult* result) {
  const ModeResult* mode = ModeResultForDepth(depth);
  if (!result) return Report(E_POINTER, kModule, __LINE__);
  if (!mode) return Report(VIREO_E_UNSUPPORTED_PARAMETERS, kModule, __LINE__);
  // The caller states its structure's length in size, so a shorter structure is filled without
  // overrun. It is read before the copy overwrites it, then set to the bytes written: with room
  // for 40 and a longer record, 40 are copied and size becomes 40.
  const std::uint32_t room = result->size;
  const std::uint32_t copied = std::min<std::uint32_t>(room, kModeResultSize);
  std::memcpy(result, mode, copied);
  if (copied >= sizeof(std::uint32_t)) result->size = copied;
  return S_OK;
}

HRESULT GetDesktopMode(int* width, int* height, int* depth, int* refreshHz) {
  DesktopMode mode;
  HRESULT result = S_OK;
  IDirectDraw* directDraw = Runtime().directDraw;
  bool created = false;
  if (!directDraw) {
    result = DirectDrawCreate(nullptr, &directDraw, nullptr);
    created = SUCCEEDED(result);
  }
  if (SUCCEEDED(result)) result = vireo::GetDesktopMode(directDraw, mode);
  // Only an object made here is released; the runtime's own stays in use.
  if (created) directDraw->Release();
  if (width) *width = int(mode.width);
  if (height) *height = int(mode.height);
  if (depth) *depth = int(mode.depth);
  if (refreshHz) *refreshHz = int(mode.refresh);
  return Report(result, kModule, __LINE__);
}

HRESULT SetDesktopMode(DWORD width, DWORD height, DWORD depth, DWORD refreshHz) {
  // The display's own modes: the one of that size that matches most of what was asked.
  DEVMODEA chosen{};
  int best = -1;
  DEVMODEA listed{};
  listed.dmSize = sizeof listed;
  for (DWORD index = 0; EnumDisplaySettingsA(nullptr, index, &listed); ++index) {
    if (listed.dmPelsWidth != width || listed.dmPelsHeight != height) continue;
    // A depth match weighs 2 and a refresh match 1, and a request of 0 matches anything. Asked for
    // 16 bits at 60 Hz, a 16-bit mode at 75 Hz scores 2 and beats a 32-bit mode at 60 Hz with 1.
    // On equal scores the mode listed first stays, and even a score of 0 beats the starting -1.
    const int score = int(depth == 0 || listed.dmBitsPerPel == depth) * 2 + int(refreshHz == 0 || listed.dmDisplayFrequency == refreshHz);
    if (score > best) {
      best = score;
      chosen = listed;
    }
  }
  if (best < 0) return Report(DDERR_INVALIDMODE, kModule, __LINE__);
  chosen.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
  // Flags of 0 change the mode for now without storing it in the registry as the user's setting.
  if (ChangeDisplaySettingsA(&chosen, 0) != DISP_CHANGE_SUCCESSFUL) return Report(E_FAIL, kModule, __LINE__);
  return S_OK;
}

}  // namespace vireo::engine
