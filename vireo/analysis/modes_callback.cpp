#include "analysis/modes_callback.h"

#include <array>
#include <cmath>

#include "analysis/mode_rules.h"
#include "base/diagnostics.h"
#include "base/vireo_state.h"
#include "display/benchmarks.h"
#include "display/cpu_clock.h"
#include "display/display_facts.h"
#include "display/flip_tolerances.h"
#include "display/flip_wait.h"
#include "display/refresh.h"
#include "display/surfaces.h"
#include "display/windows_identity.h"
#include "fades/fade_context.h"
#include "fades/fade_duration.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

constexpr const char* kSeparator = ";--------------------------------------------------";
constexpr DWORD kExclusiveLevel = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT | DDSCL_NOWINDOWCHANGES;

bool OldVersion() {
  const VireoState* state = GetVireoState();
  return state && state->versionMajor == 1 && state->versionMinor == 0;
}

int Option(int VireoState::*member) {
  const VireoState* state = GetVireoState();
  return state ? state->*member : 0;
}

bool Within58To62(DWORD hz) { return hz >= 58 && hz <= 62; }

ModeResult& RecordOfDepth(ModeRecords& records, int depth) { return records[depth == 8 ? 0 : depth == 15 ? 1 : 2]; }

// Prints one rate line: MB/s, MB/field, Mpix/s, Mpix/field from a cycle count per full screen.
void PrintRate(const char* label, int depth, double cycles, double cyclesPerField, int bytes, double refresh, double& rate) {
  const double mpixPerField = cycles > 0 ? 307200.0 / (cycles / cyclesPerField * 1000000.0) : 0.0;
  rate = mpixPerField * refresh * bytes;
  Print("   %s_%d = %8.3f Mb/sec = %7.3f Mb/field = %8.3f Mpix/sec = %7.3f Mpix/field\n", label, depth, rate,
        mpixPerField * bytes, mpixPerField * refresh, mpixPerField);
}

struct ModeRun {
  ModeAnalysis& analysis;
  DWORD bits;
  DWORD reported;
  int bytes;
  std::uint32_t failures = 0;
  IDirectDrawSurface* primary = nullptr;
  IDirectDrawSurface* back = nullptr;
  std::array<IDirectDrawSurface*, 4> buffers{};

  ~ModeRun() {
    ReleaseAll(std::span<IDirectDrawSurface*>(buffers));
    if (back) back->Release();
    if (primary) primary->Release();
  }

  void Skip(const char* why) const {
    Print("%s; Ignoring mode %dx%dx%d @ %dHz %s\n", kSeparator, 640, 480, static_cast<int>(bits),
          static_cast<int>(reported), why);
  }
  // Notes the failure in the record(s) of the enumerated bit count.
  void Fail(std::uint32_t bit) {
    ModeRecords& records = *analysis.records;
    if (bits == 8) {
      NoteModeFailure(records[0], bit);
    } else {
      NoteModeFailure(records[1], bit);
      NoteModeFailure(records[2], bit);
    }
  }
  void MarkEnumerated(std::uint32_t flag) {
    ModeRecords& records = *analysis.records;
    if (bits == 8) {
      records[0].flags |= flag;
    } else {
      records[1].flags |= flag;
      records[2].flags |= flag;
    }
  }
  bool SetMode();
  void Analyse();
};

bool ModeRun::SetMode() {
  std::uint32_t collected = 0;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (analysis.windowToTop) analysis.windowToTop();
    const HRESULT level = analysis.directDraw2->SetCooperativeLevel(analysis.window, kExclusiveLevel);
    if (FAILED(level) && level != DDERR_EXCLUSIVEMODEALREADYSET) collected |= kFailSetCooperativeLevel;
    if (FAILED(analysis.directDraw2->SetDisplayMode(640, 480, bits, reported, 0))) collected |= kFailSetDisplayMode;
    DDSURFACEDESC now{};
    now.dwSize = sizeof now;
    if (FAILED(analysis.directDraw2->GetDisplayMode(&now))) {
      collected |= kFailGetDisplayMode;
      continue;
    }
    if (now.dwWidth == 640 && now.dwHeight == 480) return true;
  }
  Fail(collected | kFailSetModeTimedOut);
  Print("Error: = ModesCallback failed to SetDisplayMode()\n");
  return false;
}

void ModeRun::Analyse() {
  ModeRecords& records = *analysis.records;
  const ModeResult& firstRecord = bits == 8 ? records[0] : records[2];
  if (firstRecord.failures & kFailPrimarySurface) {
    Skip("due to previous primary surface allocation failures");
    return;
  }
  const bool ideal8 = records[0].refreshRating == kRefreshIdeal;
  const bool idealHigh = records[1].refreshRating == kRefreshIdeal && records[2].refreshRating == kRefreshIdeal;
  if (!Within58To62(reported) && (bits == 8 ? ideal8 : idealHigh)) {
    Skip("due to previous successes");
    return;
  }
  ++analysis.analysedModes;
  Print("%s[Analyzing Display Mode %03d:]\n", kSeparator, analysis.analysedModes);
  Print("   Display_Mode       = %dx%dx%d @ %dHz\n", 640, 480, static_cast<int>(bits), static_cast<int>(reported));
  if (!SetMode()) return;

  HRESULT hr = Option(&VireoState::errorTest) == 2 ? VIREO_E_DRIVERS_UNSUPPORTED : IsHardwareOK(analysis.directDraw);
  bool emulated = false;
  if (hr == VIREO_W_DISPLAY_EMULATED) {
    emulated = true;
    for (ModeResult* record : bits == 8 ? std::array<ModeResult*, 2>{&records[0], nullptr}
                                        : std::array<ModeResult*, 2>{&records[1], &records[2]}) {
      if (record && !IsPresent(*record)) record->bufferFlags = kBufferHardwareEmulated;
    }
    if (OldVersion()) {
      Print("Error: = Emulation not supported with this version of Tellarion\n   Please upgrade to version 1.1 or above.\n");
      return;
    }
  } else if (FAILED(hr)) {
    Fail(hr == VIREO_E_DRIVERS_UNSUPPORTED ? kFailNoDirectDrawHardware
         : hr == VIREO_E_NO_BLIT       ? kFailNoBltSupport
         : hr == VIREO_E_NO_COLOR_FILL ? kFailNoBltColorFillSupport
                                              : kFailGetCaps);
    return;
  }

  hr = CreatePrimarySurface(analysis.directDraw, &primary);
  if (FAILED(hr)) {
    Print("Error: = ModesCallback CreatePrimarySurface()=0x%08x\n", static_cast<unsigned>(hr));
    if ((firstRecord.flags & kModePrimaryWorked) == 0) Fail(kFailPrimarySurface);
    return;
  }
  MarkEnumerated(kModePrimaryWorked);

  DWORD videoMemory = 0;
  hr = TotalVideoMemory(analysis.directDraw, OnWindowsNT() ? 32000 : 0, OnWindowsNT(), videoMemory);
  if (SUCCEEDED(hr)) {
    Print("   Total_Video_Memory = %ld bytes = %.3f Mb\n", static_cast<long>(videoMemory), videoMemory / 1048576.0);
  } else {
    Print("Error: = ModesCallback GetTotalVidMemSize()=0x%08x\n   Unable to determine total video memory size\n",
          static_cast<unsigned>(hr));
  }

  int depth = 0;
  hr = SurfaceDepth(primary, depth);
  if (FAILED(hr) && hr != VIREO_E_PIXEL_FORMAT) {
    Fail(kFailGetPixelFormat);
    Print("Error: = ModesCallback GetPixelFormat()=0x%08x\n", static_cast<unsigned>(hr));
    return;
  }
  if (FAILED(hr) || (depth != 8 && depth != 15 && depth != 16)) {
    Fail(kFailUnsupportedPixelFormat);
    return;
  }
  Print("   Actual_Pixel_Depth = %d\n", depth);
  ModeResult& record = RecordOfDepth(records, depth);
  if (Option(&VireoState::sysMemBuffers)) record.bufferFlags = kBufferSystemMemoryRequested;

  if (!Within58To62(reported) && record.refreshRating == kRefreshIdeal && IsFast(record)) {
    Skip("due to previous 60Hz success");
    return;
  }
  if (record.failures & kFailSysBufferAlloc) {
    Skip("because of previous system buffer allocation failures");
    return;
  }
  if (emulated && (record.flags & kModeVideoBuffersWorked)) {
    Skip("because HEL is incompatible with video buffers");
    return;
  }

  double cpuClock = 0;
  TransferCycles moves;
  bool movedAlready = false;
  if (*analysis.maxAllowedRefresh < 0.1) {
    hr = BenchmarkFullScreenRepMovs(primary, moves);
    if (FAILED(hr)) {
      record.failures |= kFailBenchmarkCpuMove;
      Print("Error: = ModesCallback BenchmarkFullScreenRepMovs()=0x%08x\n", static_cast<unsigned>(hr));
      return;
    }
    movedAlready = true;
    CpuClock(cpuClock);
    const double rate = moves.long32 ? bytes * cpuClock * 307200.0 / (static_cast<double>(moves.long32) * 1000000.0) : 0;
    *analysis.maxAllowedRefresh = MaxAllowedRefresh(rate);
    Print("\n   Maximum_Allowed_Refresh = %.3f Hz\n\n", *analysis.maxAllowedRefresh);
  }
  CpuClock(cpuClock);

  if (SUCCEEDED(GetBackBuffer(primary, &back))) ClearSurface(back, 0);
  SetTolerances(FlipTolerances{});
  hr = TestSafeFlip(primary);
  if (FAILED(hr)) {
    failures |= kFailFlipTest;
    Print("Error: = ModesCallback TestSafeFlip()=0x%08x\n", static_cast<unsigned>(hr));
    return;
  }
  FlipTolerances tolerances = CurrentTolerances();
  if (!tolerances.flipBusyOk) Print("Warning: = DirectX Flip() SURFACEBUSY failure\n");
  if (!tolerances.flipStillDrawingOk) Print("Warning: = DirectX Flip() WASSTILLDRAWING failure\n");
  TestFlipStatus(primary);
  tolerances = CurrentTolerances();
  if (!tolerances.flipStatusBusyOk && !tolerances.flipStatusStillDrawingOk) {
    Print("Warning: = DirectX GetFlipStatus() failure\n");
  } else {
    if (!tolerances.flipStatusBusyOk) Print("Warning: = DirectX GetFlipStatus() SURFACEBUSY failure\n");
    if (!tolerances.flipStatusStillDrawingOk) Print("Warning: = DirectX GetFlipStatus() WASSTILLDRAWING failure\n");
  }
  FlipAndWait(primary);
  if (FAILED(TestVerticalBlank(primary))) Print("Warning: = DirectX WaitForVerticalBlank() WASSTILLDRAWING failure\n");
  tolerances = CurrentTolerances();
  tolerances.syncedFlip = true;
  SetTolerances(tolerances);

  double cyclesPerField = 0, measured = 0;
  bool synced = true;
  hr = GetRefreshRate(primary, cyclesPerField, measured, synced);
  if (FAILED(hr)) {
    record.failures |= kFailRefreshRateDetermination;
    Print("Error: = ModesCallback GetRefreshRate()=0x%08x\n", static_cast<unsigned>(hr));
    return;
  }
  Print("   Refresh_Rate       = %.3f Hz\n", measured);
  tolerances.syncedFlip = synced;
  const std::uint32_t rating = RateRefresh(measured, reported, *analysis.maxAllowedRefresh);
  if (rating == kRefreshInterlaced) {
    Print("   WARNING: = Non-standard page flipping or interlace detected\n");
  } else if (reported != 0 && (measured / reported < 0.75 || measured / reported > 1.25)) {
    Print("   WARNING: = Unexpected refresh rate detected\n");
  }
  if (IsPresent(record) && !WorthAnalysing(rating, record)) {
    Skip("because previous successes are better");
    return;
  }

  bool systemMemory = emulated || Option(&VireoState::sysMemBuffers) || (record.bufferFlags & kBufferVideoAllocFailed);
  const auto refuseSystemMemory = [] {
    Print("Error: = System memory image buffers not supported with this version of Tellarion\n"
          "   Please upgrade to version 1.1 or above.\n");
  };
  if (systemMemory && OldVersion()) return refuseSystemMemory();
  while (FAILED(CreateVideoBuffers(analysis.directDraw, buffers, systemMemory))) {
    if (systemMemory) {
      if ((record.flags & kModeSystemBuffersWorked) == 0) record.failures |= kFailSysBufferAlloc;
      Print("Error: =  System buffer allocations failed\n");
      return;
    }
    if (record.flags & kModeVideoBuffersWorked) {
      Print("Error: =  Video buffer allocations failed\n");
      return;
    }
    record.bufferFlags += kBufferVideoAllocFailed;
    systemMemory = true;
    if (OldVersion()) return refuseSystemMemory();
  }
  if (systemMemory) {
    record.flags |= kModeSystemBuffersWorked;
    Print("   Image_Buffer_Type  = SystemMemory\n");
  } else {
    record.flags |= kModeVideoBuffersWorked;
    if (Option(&VireoState::enableStatusPrints)) Print("\n");
    Print("   Image_Buffer_Type  = VideoMemory\n");
  }

  SetTolerances(tolerances);
  hr = TestSafeWait4Blits(primary, buffers[0]);
  if (FAILED(hr)) {
    failures |= kFailBlitStatusTest;
    Print("Error: = ModesCallback TestSafeWait4Blits()=0x%08x\n", static_cast<unsigned>(hr));
    return;
  }
  tolerances = CurrentTolerances();
  const bool doneOff = !tolerances.bltDoneBusyOk && !tolerances.bltDoneStillDrawingOk;
  const bool canOff = !tolerances.canBltBusyOk && !tolerances.canBltStillDrawingOk;
  if (doneOff && canOff) {
    Print("Warning: = DirectX GetBltStatus() failure\n");
  } else {
    if (doneOff) {
      Print("Warning: = DirectX GetBltStatus(ISBLTDONE) failure\n");
    } else {
      if (!tolerances.bltDoneBusyOk) Print("Warning: = DirectX GetBltStatus(ISBLTDONE) SURFACEBUSY failure\n");
      if (!tolerances.bltDoneStillDrawingOk) Print("Warning: = DirectX GetBltStatus(ISBLTDONE) WASSTILLDRAWING failure\n");
    }
    if (canOff) {
      Print("Warning: = DirectX GetBltStatus(CANBLT) failure\n");
    } else {
      if (!tolerances.canBltBusyOk) Print("Warning: = DirectX GetBltStatus(CANBLT) SURFACEBUSY failure\n");
      if (!tolerances.canBltStillDrawingOk) Print("Warning: = DirectX GetBltStatus(CANBLT) WASSTILLDRAWING failure\n");
    }
  }

  ModeResult measuredMode = record;
  std::uint32_t slow = 0;
  const int n = analysis.analysedModes;
  const auto slowMessage = [&](bool afterVideoFailure) {
    Print("Error: = Blitting Image to Video test performed poorly.%s",
          afterVideoFailure ? "You may not have enough video memory.\n\n" : "Your display card may be too slow\n\n");
  };
  double cycles = 0;
  hr = BenchmarkFullScreenSrcBlit(primary, buffers[0], cycles);
  if (FAILED(hr)) {
    record.failures |= kFailBenchmarkBlitImage;
    return;
  }
  ReleaseAll(std::span<IDirectDrawSurface*>(buffers));
  Print("\n[%s Video to Video %03d:] ;(version bltmov_0.1_%.2f)\n", systemMemory ? "Emulating" : "Blitting", n, 0.5);
  PrintRate("Source_Blit_Rate", depth, cycles, cyclesPerField, bytes, measured, measuredMode.sourceBlitRate);
  measuredMode.sourceBlitUses = cycles / cyclesPerField * 200.0;
  Print("   Source_Blit_Uses_%d = %.3f%% of available time\n", depth, measuredMode.sourceBlitUses);
  const bool afterVideoFailure = (record.bufferFlags & kBufferVideoAllocFailed) != 0;
  if (cycles / cyclesPerField > 0.5) {
    slow |= kSlowImageBlit;
    slowMessage(afterVideoFailure);
    if (OldVersion()) {
      Print("Error: = Slow modes not supported with this version of Tellarion\n   Please upgrade to version 1.1 or above.\n");
      return;
    }
  }
  hr = BenchmarkFullScreenColorFillBlit(primary, 0, cycles);
  if (FAILED(hr)) {
    record.failures |= kFailBenchmarkBlitColor;
    return;
  }
  Print("\n[Blitting Color to Video %03d:] ;(version bltfill_0.1_%.2f)\n", n, 0.33);
  PrintRate("Color_Blit_Rate", depth, cycles, cyclesPerField, bytes, measured, measuredMode.colorBlitRate);
  measuredMode.colorBlitUses = cycles / cyclesPerField * 100.0 / 0.33;
  Print("   Color_Blit_Uses_%d  = %.3f%% of available time\n", depth, measuredMode.colorBlitUses);
  if (cycles / cyclesPerField > 0.33) {
    slow |= kSlowColorBlit;
    slowMessage(afterVideoFailure);
    if (OldVersion()) {
      Print("Error: = Slow modes not supported with this version of Tellarion\n   Please upgrade to version 1.1 or above.\n");
      return;
    }
  }
  if (!movedAlready && FAILED(BenchmarkFullScreenRepMovs(primary, moves))) {
    record.failures |= kFailBenchmarkCpuMove;
    return;
  }
  Print("\n[Moving System Data to Video %03d:] ;(version movs_0.1)\n", n);
  struct Transfer {
    const char* label;
    std::uint64_t TransferCycles::*cycles;
    double ModeResult::*rate;
    double minimum;
    std::uint32_t slowBit;
    const char* word;
  };
  const Transfer movesTable[] = {
      {"LONG_Move_Rate", &TransferCycles::long32, &ModeResult::moveRate32, 5.2, kSlowMove32, "LONG"},
      {"WORD_Move_Rate", &TransferCycles::word16, &ModeResult::moveRate16, 2.7, kSlowMove16, "WORD"},
      {"BYTE_Move_Rate", &TransferCycles::byte8, &ModeResult::moveRate8, 1.4, kSlowMove8, "BYTE"},
  };
  for (const Transfer& t : movesTable) {
    PrintRate(t.label, depth, static_cast<double>(moves.*t.cycles), cyclesPerField, bytes, measured, measuredMode.*t.rate);
    if (measuredMode.*t.rate < t.minimum) {
      slow |= t.slowBit;
      Print("Error: = The %s move test performed poorly.  Your PCI/Memory bus may be too slow\n\n", t.word);
    }
  }
  TransferCycles stores;
  if (FAILED(BenchmarkFullScreenRepStos(primary, stores))) {
    record.failures |= kFailBenchmarkCpuStore;
    return;
  }
  Print("\n[Storing System Color to Video %03d:] ;(version stos_0.1)\n", n);
  const Transfer storesTable[] = {
      {"LONG_Store_Rate", &TransferCycles::long32, &ModeResult::storeRate32, 6.0, kSlowStore32, "LONG"},
      {"WORD_Store_Rate", &TransferCycles::word16, &ModeResult::storeRate16, 3.0, kSlowStore16, "WORD"},
      {"BYTE_Store_Rate", &TransferCycles::byte8, &ModeResult::storeRate8, 1.5, kSlowStore8, "BYTE"},
  };
  for (const Transfer& t : storesTable) {
    PrintRate(t.label, depth, static_cast<double>(stores.*t.cycles), cyclesPerField, bytes, measured, measuredMode.*t.rate);
    if (measuredMode.*t.rate < t.minimum) {
      slow |= t.slowBit;
      Print("Error: = The %s store test performed poorly.  Your PCI bus may be too slow\n\n", t.word);
    }
  }

  if ((record.flags & kModeRefreshCheckPassed) == 0) {
    if (FAILED(CheckRefresh(primary, cyclesPerField))) {
      Print("Error: = Wait for Vertical Blank test failed!\n");
    } else {
      record.flags |= kModeRefreshCheckPassed;
    }
  }

  if (!back) {
    Print("Error: = Unable to obtain back buffer!\n");
  } else {
    FadeContext fade;
    fade.depth = static_cast<std::uint16_t>(depth);
    fade.ticksPerField = cyclesPerField;
    fade.ticksPerSecond = cpuClock;
    fade.primary = primary;
    fade.backBuffer = back;
    SetFadeContext(fade);
    struct FadeKind {
      bool cross;
      std::uint32_t flag;
      const char* name;
      double ModeResult::*setup;
      double ModeResult::*alpha;
      double ModeResult::*sleep;
    };
    const FadeKind kinds[] = {
        {true, kModeCrossFadeTimed, "Cross", &ModeResult::crossFadeSetup, &ModeResult::crossFadeAlpha,
         &ModeResult::crossFadeSleep},
        {false, kModeColorFadeTimed, "Color", &ModeResult::colorFadeSetup, &ModeResult::colorFadeAlpha,
         &ModeResult::colorFadeSleep},
    };
    for (const FadeKind& kind : kinds) {
      if ((record.flags & kind.flag) || (!kind.cross && depth == 8)) continue;
      FadeTimings timings;
      if (FAILED(FadeDurationTest(analysis.directDraw, kind.cross, timings))) {
        Print("Error: = %s Fade Duration test failed!\n", kind.name);
        continue;
      }
      record.flags |= kind.flag;
      record.*kind.setup = timings.setupSeconds;
      record.*kind.alpha = timings.secondsPerLevel;
      record.*kind.sleep = timings.secondsPerSleep;
      Print("\n   %s_Fade_Setup_Duration_%d = %4f sec\n", kind.name, depth, timings.setupSeconds);
      Print("   %s_Fade_Alpha_Duration_%d = %4f sec/alpha\n", kind.name, depth, timings.secondsPerLevel);
      Print("   %s_Fade_Sleep_Duration_%d = %4f sec/field\n", kind.name, depth, timings.secondsPerSleep);
    }
  }

  if (back) back->Release();
  back = nullptr;
  primary->Release();
  primary = nullptr;
  Print("\n[Display Mode Results %03d:]\n", n);
  const ModeCandidate candidate{rating, slow == 0, reported, measured};
  const ModeDecision decision = DecideAgainstRecord(candidate, record);
  if (!decision.accept) {
    Print("%s", decision.rejection.c_str());
    return;
  }
  const std::uint32_t kept = record.flags & (kModePrimaryWorked | kModeVideoBuffersWorked | kModeSystemBuffersWorked |
                                              kModeCrossFadeTimed | kModeColorFadeTimed | kModeRefreshCheckPassed);
  ModeResult accepted = measuredMode;
  for (auto field : {&ModeResult::crossFadeSetup, &ModeResult::crossFadeAlpha, &ModeResult::crossFadeSleep,
                     &ModeResult::colorFadeSetup, &ModeResult::colorFadeAlpha, &ModeResult::colorFadeSleep})
    accepted.*field = record.*field;
  accepted.size = kModeResultSize;
  accepted.depth = static_cast<std::uint16_t>(depth);
  accepted.modeBits = static_cast<std::uint16_t>(bits);
  accepted.refreshHz = reported;
  accepted.width = 640;
  accepted.height = 480;
  accepted.maxAllowedRefresh = *analysis.maxAllowedRefresh;
  accepted.measuredRefresh = measured;
  accepted.cyclesPerField = cyclesPerField;
  accepted.cpuClock = cpuClock;
  accepted.refreshRating = rating;
  accepted.failures = 0;
  accepted.slowFlags = slow;
  accepted.bufferFlags = record.bufferFlags;
  accepted.rank = record.rank;
  accepted.flags = kept | kModePresent | (systemMemory ? 0u : std::uint32_t{kModeAccelerated}) |
                   (slow ? 0u : std::uint32_t{kModeFast});
  StoreTolerances(tolerances, accepted);
  record = accepted;
  Print("MODE_RESULT = OK       ;%dx%dx%d @ %d=%.3fHz\n", 640, 480, depth, static_cast<int>(reported), measured);
}

}  // namespace

HRESULT CALLBACK ModesCallback(LPDDSURFACEDESC mode, LPVOID context) {
  auto* analysis = static_cast<ModeAnalysis*>(context);
  if (!mode || !analysis || !analysis->records || !analysis->maxAllowedRefresh) return DDENUMRET_OK;
  const DWORD bits = mode->ddpfPixelFormat.dwRGBBitCount;
  const int bytes = static_cast<int>((bits + 7) / 8);
  if (mode->dwWidth != 640 || mode->dwHeight != 480 || (bytes != 1 && bytes != 2)) return DDENUMRET_OK;
  if (bytes == 1 && Option(&VireoState::disable256Color)) return DDENUMRET_OK;
  if (bytes == 2 && Option(&VireoState::disableHighColor)) return DDENUMRET_OK;
  const DWORD reported = (mode->dwFlags & DDSD_REFRESHRATE) ? mode->dwRefreshRate : 0;
  ModeRun run{*analysis, bytes == 1 ? 8u : 16u, reported, bytes};
  run.Analyse();
  return DDENUMRET_OK;
}

}  // namespace vireo
