#pragma once
// The engine's one process-wide state object and the records that live beside it for the whole
// process: the three mode records, the saved-analysis header and the flags other modules read.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "display/milli_timer.h"
#include "vireo/mode_result.h"
#include "win/ddraw.h"
#include "win/user.h"

namespace vireo {

namespace audio {
struct IVSQAudio;
}
class CVideoFX;

// What the saved analysis keeps about the measurement besides the mode records.
struct SavedAnalysisHeader {
  double maxAllowedRefresh;   // Hz, measured by the mode analysis
  std::uint32_t isWindowsNT;  // 1 on Windows NT, 0 on Windows 95/98
  std::uint32_t osCode;       // 95 or 98, or the major version on Windows NT
};
static_assert(sizeof(SavedAnalysisHeader) == 16);

inline constexpr int kHandleSlots = 10;
inline constexpr int kAuxSlots = 4;

// The state is also the engine's show timer.
struct VireoState : CMilliTimer {
  VireoState(std::array<ModeResult, 3>* results, SavedAnalysisHeader* header, bool loaded);
  VireoState(const VireoState&) = delete;
  VireoState& operator=(const VireoState&) = delete;
  ~VireoState() = default;

  HINSTANCE clientInstance = nullptr;
  WNDPROC clientWindowProc = nullptr;
  HWND clientWindow = nullptr;
  HWND engineWindow = nullptr;
  IDirectDraw2* directDraw = nullptr;
  IDirectDrawSurface* primarySurface = nullptr;
  IDirectDrawSurface* backBuffer = nullptr;
  std::array<IDirectDrawSurface*, 4> workBuffers{};
  IDirectDrawPalette* palette = nullptr;
  int analysisLoaded = 0;
  SavedAnalysisHeader* savedHeader = nullptr;
  std::array<ModeResult, 3>* modeResults = nullptr;
  ModeResult* currentMode = nullptr;

  // Shared with the audio render thread.
  audio::IVSQAudio* audio = nullptr;
  int audioStarted = 0;
  int audioFailed = 0;
  std::atomic<int> audioStatus{1};  // 0 works, 1 failed or not yet tested
  std::atomic<int> audioPaused{0};
  void* audioThread = nullptr;
  std::atomic<int> audioStopRequest{1};
  std::atomic<int> audioThreadRunning{0};
  std::atomic<int> audioActive{0};

  // Options (the option string).
  int debugFlipViaColor0 = 0;
  int debugFlipViaBlit = 0;
  int disable256Color = 0;
  int disableHighColor = 0;
  int enableStatusPrints = 0;
  int oldFadeSpeed = 0;
  int debugFxSpeed = 0;
  int forceWaitMode = 0;
  int errorTest = 0;
  std::uint32_t priorityClass = 256;
  int renderPriority = 0;
  int busyPriority = 15;
  int audioLowPriority = -15;
  int audioHighPriority = 15;
  int minSkipFlipFields = -1;
  int minSkipEffectsFields = -1;
  int sysMemBuffers = 0;
  std::uint32_t versionMajor = 1;
  int versionMinor = 0;
  std::string localDllSuffix;  // empty: none given

  std::uint32_t backgroundColour = 0;  // 0x00BBGGRR
  std::uint8_t blackIndex = 0;
  std::atomic<int> abortFlag{1};  // set outside play mode and by an abort from any thread

  std::array<IDirectDrawSurface*, kHandleSlots> graphics{};
  std::array<CVideoFX*, kHandleSlots> effects{};
  std::array<std::array<IDirectDrawSurface*, kAuxSlots>, kHandleSlots> auxSources{};
  double audioBufferSeconds = 0;
};

// ---- Process-wide records -------------------------------------------------------------------

// The engine state, or null when there is none.
VireoState* GetVireoState();
// Creates the state when none exists; 0xE8100010 when it cannot be made.
HRESULT EnsureVireoState();
void DestroyVireoState();

// The mode records for 8, 15 and 16 bits, and the saved-analysis header.
std::array<ModeResult, 3>& ModeResults();
SavedAnalysisHeader& SavedHeader();
bool AnalysisLoaded();
void SetAnalysisLoaded(bool loaded);
// Clears the three records (size words 216) and the header.
void ClearAnalysis();

// The record of a depth (8, 15 or 16), or null for any other depth.
ModeResult* ModeResultForDepth(int depth);
// The depth of the current mode, 0 without one.
int CurrentPlayDepth();
// The engine's and the picture library's file name suffix, empty when none was given.
std::string LocalDllSuffix();

// The cursor flag of DISABLESHOWCURSOR and the audio thread's round counter.
std::atomic<int>& DisableShowCursor();
std::atomic<std::uint32_t>& AudioTickCount();

}  // namespace vireo
