// Running a colour fade or a cross-fade: the box and its surfaces, the tables built on their own
// thread while the caller keeps to the field rhythm, then the levels.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "base/diagnostics.h"
#include "display/cycle_counter.h"
#include "display/priority.h"
#include "display/surface_calls.h"
#include "fades/fade_context.h"
#include "fades/fade_kernel.h"
#include "fades/fades.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"

namespace vireo {
namespace {

struct Size {
  int width = 0, height = 0;
};

Size SurfaceSize(IDirectDrawSurface* surface) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (!surface || surface->GetSurfaceDesc(&desc) < 0) return {};
  return {int(desc.dwWidth), int(desc.dwHeight)};
}

struct FadeSurfaces {
  IDirectDrawSurface* first = nullptr;   // the colour fade's picture, the cross-fade's first
  IDirectDrawSurface* second = nullptr;  // the cross-fade's second picture
  POINT firstAt{}, secondAt{}, screenAt{};
};

// Clips the box to the three surfaces, locks them to learn where the box starts and unlocks
// them again (their memory stays where it is; the screen is locked again for every level).
bool GetFadeInfo(const FadeContext& context, FadeSurfaces& s, RECT box, FadeBoxInfo& info) {
  if (!s.first || !context.primary) {
    Trace("Failed to supply src1, srcrect, destxy, info or src1xy==destxy\n");
    return false;
  }
  box.left = std::max<LONG>(box.left, 0);
  box.top = std::max<LONG>(box.top, 0);
  // The box lies in the picture the fade ends on (the colour fade's only picture).
  IDirectDrawSurface* boxPicture = s.second ? s.second : s.first;
  POINT& boxPoint = s.second ? s.secondAt : s.firstAt;
  boxPoint = {box.left, box.top};
  const Size boxSize = SurfaceSize(boxPicture);
  int width = std::min<LONG>(box.right, boxSize.width) - box.left;
  int height = std::min<LONG>(box.bottom, boxSize.height) - box.top;
  if (width <= 0 || height <= 0) {
    Trace("ERROR, requested box is off the edge of the final gfx picture, is flipped, or is zero size\n");
    return false;
  }
  if (s.second) {
    const Size firstSize = SurfaceSize(s.first);
    if (s.firstAt.x < 0 || s.firstAt.y < 0) {
      Trace("Failed to supply src1xy\n");
      return false;
    }
    width = std::min<int>(width, firstSize.width - s.firstAt.x);
    height = std::min<int>(height, firstSize.height - s.firstAt.y);
    if (width <= 0 || height <= 0) {
      Trace("ERROR, requested box is positioned off the edge of initial or final source pictures, or is zero size\n");
      return false;
    }
  }
  const Size screen = SurfaceSize(context.primary);
  if (s.screenAt.x < 0 || s.screenAt.y < 0) {
    Trace("ERROR, requested box is off the edge of the destination screen, or is zero size\n");
    return false;
  }
  width = std::min<int>(width, screen.width - s.screenAt.x);
  height = std::min<int>(height, screen.height - s.screenAt.y);
  if (width <= 0 || height <= 0) {
    Trace("ERROR, requested box is off the edge of the destination screen, or is zero size\n");
    return false;
  }
  const int bytes = (context.depth + 7) / 8;
  SurfaceMemory first, second, primary;
  if (HRESULT hr = SurfaceMemoryOf(s.first, first); hr < 0) {
    Trace("src1 surface Lock failed =%d\n", int(hr));
    return false;
  }
  if (s.second)
    if (HRESULT hr = SurfaceMemoryOf(s.second, second); hr < 0) {
      Trace("src2 surface Lock failed =%d\n", int(hr));
      return false;
    }
  if (HRESULT hr = SurfaceMemoryOf(context.primary, primary); hr < 0) {
    Trace("Primary surface Lock failed = %d\n", int(hr));
    return false;
  }
  info.first = first.memory + s.firstAt.y * first.pitch + s.firstAt.x * bytes;
  info.firstPitch = first.pitch;
  if (s.second) {
    info.second = second.memory + s.secondAt.y * second.pitch + s.secondAt.x * bytes;
    info.secondPitch = second.pitch;
  }
  info.screen = primary.memory + s.screenAt.y * primary.pitch + s.screenAt.x * bytes;
  info.screenPitch = primary.pitch;
  info.width = width;
  info.height = height;
  info.depth = context.depth;
  info.bytesPerPixel = bytes;
  return true;
}

// What the table-building thread leaves for the fade.
struct FadeTablesResult {
  const RandomXYLut* xy = nullptr;
  const RandomPassesLut* passes = nullptr;
  const FadeLut* fade = nullptr;
  std::vector<std::uint16_t> scrambled;
};

// What the table-building thread is given and where it leaves its results.
struct FadeLutsJob {
  const FadeBoxInfo* box = nullptr;
  std::uint32_t colour = 0;
  const std::atomic<std::uint32_t>* abortFlag = nullptr;
  FadeTablesResult* out = nullptr;
  std::atomic<bool> ok{true};
  std::atomic<bool> busy{true};
};

unsigned FadeLutsThread(void* parameter) {
  FadeLutsJob& job = *static_cast<FadeLutsJob*>(parameter);
  const FadeBoxInfo& box = *job.box;
  FadeTablesResult& out = *job.out;
  out.xy = GetRandomXYLut(box.width, box.height, box.depth);
  out.passes = GetRandomPassesLut(box.width, kFadePixelsPerPass);
  if (!out.xy || !out.passes) job.ok = false;
  if (job.ok && box.first) {
    out.fade = GetFadeLut(box.depth, job.colour);
    if (box.depth == 8) ConversionLut();
    if (!out.fade || !CreateScrambledSrcData(box, *out.xy, *out.passes, out.scrambled, job.abortFlag)) job.ok = false;
  }
  job.busy = false;
  return 0;
}

// Builds the tables on their own thread while this one keeps to the field rhythm. True when
// they are ready or when the fade was aborted meanwhile. The builder is one of the layer's
// threads, so that the clock counts it as running: on the virtual clock time then stands still
// while it works, and the set-up takes the same time on every run.
bool BuildFadeLuts(const FadeBoxInfo& box, std::uint32_t colour, FadeTablesResult& out) {
  FadeLutsJob job;
  job.box = &box;
  job.colour = colour;
  job.abortFlag = GetFadeContext().abortFlag;
  job.out = &out;
  const auto builder = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, FadeLutsThread, &job, 0, nullptr));
  if (!builder) {
    Trace("beginthread FadeLutsThread failed\n");
    return false;
  }
  // At least one wait, whether or not the builder beat this thread to its first look, so that
  // the set-up does not depend on which thread ran first.
  while (!FadeAborted()) {
    FadeStepWait();
    if (!job.busy) break;
  }
  // An abort stops the builder at its next check; nothing it made outlives the wait.
  while (job.busy) Sleep(100);
  WaitForSingleObject(builder, INFINITE);
  CloseHandle(builder);
  return FadeAborted() || job.ok;
}

// A requested fade time beyond this is taken as this (a day), so that the schedule stays in range.
constexpr double kLongestPacedFade = 86'400;

// Waits until the cycle counter reaches `due`, in short sleeps on the layer's clock so that an
// abort still ends the fade within a field. False when the time had already come.
bool WaitUntilCounter(std::uint64_t due, double ticksPerSecond) {
  bool waited = false;
  for (std::uint64_t now = ReadCycleCounter(); now < due && !FadeAborted(); now = ReadCycleCounter()) {
    const double milliseconds = std::ceil(double(due - now) * 1000 / ticksPerSecond);
    Sleep(DWORD(std::clamp(milliseconds, 1.0, 15.0)));
    waited = true;
  }
  return waited;
}

int RunFade(FadeSurfaces surfaces, std::uint32_t colour, bool fromColour, RECT box, std::uint32_t alphaLevels,
            std::uint32_t cpuPercent, FadeStats* stats, double seconds) {
  const FadeContext& context = GetFadeContext();
  FadeStatsBegin(stats, alphaLevels);
  FadeBoxInfo info;
  if (!GetFadeInfo(context, surfaces, box, info)) {
    Trace("GetFadeInfo failed\n");
    return 0;
  }
  FadeTablesResult tables;
  if (!BuildFadeLuts(info, colour, tables)) return 0;
  if (FadeAborted()) return 1;

  EffectSystemHooks& hooks = FadeHooks();
  hooks.LowerAudioPriority();
  CPriority priority;
  priority.Set(hooks.HighestPriorityClass(), 15);
  hooks.LowerAudioPriority();
  hooks.WaitForAudioTick();

  FadeKernelBlock block;
  block.box = info;
  block.conversion = context.depth == 8 ? &ConversionLut() : nullptr;
  block.xy = tables.xy;
  block.passes = tables.passes;
  block.scrambled = &tables.scrambled;
  block.cycleBudget =
      cpuPercent == 0 ? 0 : std::uint64_t(double(cpuPercent) * std::floor(context.ticksPerField) * 0.0075);
  FadeStatsSetupDone();
  const int n = tables.passes->passes;
  // Level i starts (i - 1) / (N - 1) of the way through the requested time.
  const std::uint64_t levelsStart = ReadCycleCounter();
  const bool paced = std::isfinite(seconds) && seconds > 0 && alphaLevels > 1 && context.ticksPerSecond > 0;
  const double ticksBetweenLevels =
      paced ? std::min(seconds, kLongestPacedFade) * context.ticksPerSecond / double(alphaLevels - 1) : 0;
  for (std::uint32_t i = 1; i <= alphaLevels && !FadeAborted(); ++i) {
    // A wait for the level's time was the rest the slice needed: the next slice starts whole.
    if (ticksBetweenLevels > 0 && i > 1 &&
        WaitUntilCounter(levelsStart + std::uint64_t(ticksBetweenLevels * double(i - 1)), context.ticksPerSecond))
      block.deadline = ReadCycleCounter() + block.cycleBudget;
    block.level = FadeLevel(i, alphaLevels, fromColour);
    block.tables = TablesForLevel(*tables.fade, block.level);
    FadeRandom();
    const std::uint32_t v = FadeRandom();
    block.passListPosition = int(4 * v / 32768) * 2 * n + int(std::uint32_t(n) * v / 32768);
    block.firstLevel = i == 1;
    // The screen is held locked while a level is written.
    SurfaceMemory screen;
    if (LockSurface(context.primary, screen) < 0) break;
    block.box.screen = screen.memory + (info.screen - screen.memory);
    FadeBlendPasses(block);
    SafeUnlock(context.primary, nullptr);
  }
  FadeStatsEnd();
  priority.Restore();
  hooks.RaiseAudioPriority();
  return 1;
}

}  // namespace

int FadeLevel(std::uint32_t step, std::uint32_t steps, bool fromColour) {
  if (steps == 0) return fromColour ? 0 : 255;
  const std::uint32_t t = fromColour ? steps - step : step;
  return int(std::floor(double(t) * 255 / steps + 0.5));
}

int ColorFade(IDirectDrawSurface* source, std::uint32_t colour, bool fromColour, RECT box, POINT destination,
              std::uint32_t alphaLevels, std::uint32_t cpuPercent, FadeStats* stats, double seconds) {
  const int depth = GetFadeContext().depth;
  if (depth != 8 && depth != 15 && depth != 16) {
    Trace("Unsupported depth for Color Fade=%d\n", depth);
    return 0;
  }
  FadeSurfaces surfaces;
  surfaces.first = source;
  surfaces.screenAt = destination;
  return RunFade(surfaces, colour, fromColour, box, alphaLevels, cpuPercent, stats, seconds);
}

int CrossFade(IDirectDrawSurface* first, IDirectDrawSurface* second, RECT box, POINT firstPoint, POINT destination,
              std::uint32_t alphaLevels, std::uint32_t cpuPercent, FadeStats* stats, double seconds) {
  const int depth = GetFadeContext().depth;
  if (depth != 8 && depth != 15 && depth != 16) {
    Trace("Unsupported depth for Cross Fade=%d\n", depth);
    return 0;
  }
  if (!second) {
    Trace("Failed to supply src1, srcrect, destxy, info or src1xy==destxy\n");
    return 0;
  }
  FadeSurfaces surfaces;
  surfaces.first = first;
  surfaces.second = second;
  surfaces.firstAt = firstPoint;
  surfaces.screenAt = destination;
  // A cross-fade goes from the first picture to the second: the picture weight of the tables is
  // the first picture's, so the level runs as a fade towards the "colour" (the second picture).
  return RunFade(surfaces, 0, false, box, alphaLevels, cpuPercent, stats, seconds);
}

}  // namespace vireo
