// Playing an effect: the source pictures are copied into the work surfaces, then the frames are
// painted and flipped one per vertical blank (or every few), at raised priority, with the audio
// thread's mixing paused for the length of the effect. Stepping paints chosen frames one at a
// time for the effect viewer.
#include <cmath>

#include "base/diagnostics.h"
#include "display/surface_calls.h"
#include "effects/direct_draw_calls.h"
#include "effects/video_fx.h"
#include "norv/clock.h"
#include "vireo/vireo_codes.h"
#include "win/timing.h"

namespace vireo {
namespace {

// Runs an effect on screen, either as a whole with Play or frame by frame with StepBegin,
// StepFrame and StepEnd. Both ways go through PrepareSources, which fills the numbered work
// surfaces and sets the slots that the painter looks up. After that each frame is a RenderFrame
// into the back buffer followed by a FlipFrame. The raised priority and the screen copy are held
// in members, so StepEnd or the destructor can undo them. With the speed flag set, Play also
// collects cycle stamps per frame and prints them as tables.
constexpr const char* kModule = "CVideoFX";

// Falls back to one shared default object when the environment has no hooks, so callers can use
// the reference without a null test.
EffectSystemHooks& HooksOf(const EffectEnvironment& environment) {
  static EffectSystemHooks none;
  return environment.hooks ? *environment.hooks : none;
}

// An environment without an abort flag can never be aborted.
bool Aborted(const EffectEnvironment& environment) {
  return environment.abortFlag && environment.abortFlag->load(std::memory_order_acquire) != 0;
}

}  // namespace

CVideoFX::~CVideoFX() {
  ReleaseScreenCopy();
  // Matters when stepping began but StepEnd was never called: the priority would otherwise stay
  // raised after the effect is gone.
  if (prioritySet_) HooksOf(environment_).RestorePriority();
}

void CVideoFX::ReleaseScreenCopy() {
  if (screenCopy_) screenCopy_->Release();
  // Cleared so that a second call does nothing; several paths release the copy without checking
  // whether one exists.
  screenCopy_ = nullptr;
}

// Copies a picture into the work surface of the next slot; the painter reads the slot from the
// work surface, which always covers the screen whatever the picture's size.
HRESULT CVideoFX::AddSlot(IDirectDrawSurface* picture) {
  const int slot = slotCount_;
  IDirectDrawSurface* work = environment_.workSurfaces[std::size_t(slot)];
  if (HRESULT hr = dd::CopyPicture(work, picture); hr < 0) return Report(hr, kModule, __LINE__);
  SurfaceMemory memory;
  if (HRESULT hr = SurfaceMemoryOf(work, memory); hr < 0) return Report(hr, kModule, __LINE__);
  TouchPages(memory.memory, std::size_t(memory.pitch) * std::size_t(memory.height));
  // The processor's copy and span paths read through this pointer and pitch, while hardware blits
  // use the work surface itself. The count rises only after everything has succeeded, so a failed
  // picture takes no slot.
  slots_[std::size_t(slot)] = {memory.memory, memory.pitch};
  ++slotCount_;
  return 0;
}

// Fills the slots in a fixed order: aux pictures from slot 0, then the screen as it is now, then
// surfaceB. SlotOf depends on this order. Parameters are checked before the first copy, apart from
// null aux pictures, which are found as their turn comes.
HRESULT CVideoFX::PrepareSources(std::span<IDirectDrawSurface* const> auxSurfaces, IDirectDrawSurface* surfaceB,
                                 bool playForward) {
  runWord0C_ = 0;
  directionWord_ = 0;
  runWord0E_ = 0;
  slotCount_ = 0;
  const bool usesA = sourceFlags_ & kUsesA;
  const bool usesB = sourceFlags_ & kUsesB;
  // Count the slots before copying anything.
  const int needed = auxCount_ + (usesA ? 1 : 0) + (usesB ? 1 : 0);
  if (needed > fx::kMaxSlots) return Report(VIREO_E_FILE_VERSION, kModule, __LINE__);
  // More aux pictures than the effect uses are accepted and the extra ones ignored. surfaceB may
  // be null if the effect never refers to B.
  if (int(auxSurfaces.size()) < auxCount_ || (usesB && !surfaceB))
    return Report(VIREO_E_UNSUPPORTED_PARAMETERS, kModule, __LINE__);
  for (int i = 0; i < needed; ++i) {
    SurfaceMemory work;
    IDirectDrawSurface* surface = environment_.workSurfaces[std::size_t(i)];
    // Painting does not check source rectangles again, so each work surface must cover the whole
    // screen before a frame may read from it.
    if (!surface || SurfaceMemoryOf(surface, work) < 0 || work.width < fx::kScreenWidth || work.height < fx::kScreenHeight)
      return Report(VIREO_E_UNSUPPORTED_PARAMETERS, kModule, __LINE__);
  }
  for (int i = 0; i < auxCount_; ++i) {
    if (!auxSurfaces[std::size_t(i)]) return Report(VIREO_E_UNSUPPORTED_PARAMETERS, kModule, __LINE__);
    if (HRESULT hr = AddSlot(auxSurfaces[std::size_t(i)]); hr < 0) return hr;
  }
  ReleaseScreenCopy();
  if (usesA) {
    // Taken from the primary surface before the first flip replaces what it shows. The copy
    // belongs to this object until ReleaseScreenCopy.
    if (HRESULT hr = dd::CopyOfScreen(environment_.directDraw, environment_.primary, &screenCopy_); hr < 0)
      return Report(hr, kModule, __LINE__);
    if (HRESULT hr = AddSlot(screenCopy_); hr < 0) {
      ReleaseScreenCopy();
      return hr;
    }
  }
  if (usesB)
    if (HRESULT hr = AddSlot(surfaceB); hr < 0) return hr;

  directionWord_ = playForward ? 0 : 1;
  currentFrame_ = playForward ? 0 : int(frameCount_) - 1;
  // With only one of the two pictures in use it sits right after the aux pictures, so both names
  // can point there. With two aux pictures and both A and B, forwards gives A slot 2 and B slot 3;
  // backwards gives A slot 3 and B slot 2.
  slotA_ = slotB_ = auxCount_;
  // Backwards the frames run from last to first with the two pictures' roles exchanged, so the
  // play still goes from the picture on screen to picture B.
  if (usesA && usesB) {
    if (playForward) slotB_ = auxCount_ + 1;
    else slotA_ = auxCount_ + 1;
  }
  return 0;
}

// Shows the back buffer. Play passes true for spacing, the debug bar and the flip stamp; stepping
// passes false and just flips.
HRESULT CVideoFX::FlipFrame(bool withWait) {
  const double ticksPerField = environment_.mode.cyclesPerField;
  if (withWait) {
    // Spins until skipFields and a fifth have passed since the last flip, so the flip falls in the
    // field after the skipped ones: 2 skipped fields mean waiting 2.2. The first frame has no
    // earlier flip and goes at once, as does every frame when the field length is unknown.
    if (timing_.skipFields > 0 && lastFlip_ != 0 && ticksPerField > 0) {
      const double spacing = (timing_.skipFields + 0.2) * ticksPerField;
      while (double(norv::clock::read_cycle_counter() - lastFlip_) < spacing) {
      }
    }
    if (environment_.debugFlags & kDebugFlipViaBlit) {
      const DWORD white = environment_.mode.depth == 8 ? 0xFF : 0xFFFF;
      if (HRESULT hr = SafeColourFill(environment_.backBuffer, RECT{320, 0, 324, 480}, white); hr < 0) return hr;
      if (HRESULT hr = dd::WaitForBlits(environment_.backBuffer); hr < 0) return hr;
    }
  }
  const HRESULT hr = dd::FlipAndWait(environment_.primary);
  lastFlip_ = norv::clock::read_cycle_counter();
  if (withWait && (environment_.debugFlags & kDebugFxSpeed)) Stamp(kFlipSent);
  if (hr < 0) return Report(hr, kModule, __LINE__);
  return 0;
}

// Plays all chosen frames and blocks until they are done. Errors inside the loop leave by break,
// not return, so that priority and audio are always restored below. An abort ends the play early
// without turning into an error.
HRESULT CVideoFX::Play(std::span<IDirectDrawSurface* const> auxSurfaces, IDirectDrawSurface* surfaceB,
                       bool playForward) {
  if (HRESULT hr = PrepareSources(auxSurfaces, surfaceB, playForward); hr < 0) return hr;
  EffectSystemHooks& hooks = HooksOf(environment_);
  Touch();
  Sleep(20);
  hooks.LowerAudioPriority();
  hooks.SetPriority(environment_.fxPriorityClass, environment_.fxPriorityRender);
  prioritySet_ = true;
  hooks.PauseAudio();

  HRESULT result = 0;
  currentRecord_ = nullptr;
  lastFlip_ = 0;
  for (int frame : PlayedFrames(frameCount_, timing_.frameStep, playForward)) {
    if (Aborted(environment_)) break;
    currentFrame_ = frame;
    // Indexed by frame number, not by position in the play, so left-out frames have entries that
    // this play does not fill.
    currentRecord_ = timingRecords_.empty() ? nullptr : &timingRecords_[std::size_t(frame)];
    if ((result = RenderFrame()) < 0) break;
    const bool busyDiffers = environment_.fxPriorityBusy != environment_.fxPriorityRender;
    // The priority changes only around the flip, where the thread mostly waits, and goes back
    // before the next frame is painted.
    if (busyDiffers) hooks.SetPriority(0, environment_.fxPriorityBusy);
    Stamp(kBeforeFlip);
    if ((result = FlipFrame(true)) < 0) break;
    Stamp(kFlipFinished);
    if (busyDiffers) hooks.SetPriority(0, environment_.fxPriorityRender);
    Stamp(kNextField);
    // Set only after all stamps of the frame are written; the tables skip records without it, such
    // as a frame whose flip failed.
    if (currentRecord_) currentRecord_->valid = 1;
  }
  // Stops later rendering from stamping into this play's records.
  currentRecord_ = nullptr;

  hooks.RestorePriority();
  prioritySet_ = false;
  hooks.ResumeAudio();
  hooks.RaiseAudioPriority();
  // After an abort the caller gets control back without waiting for the audio.
  if (!Aborted(environment_)) hooks.WaitForAudioTick();
  ReleaseScreenCopy();
  if (!timingRecords_.empty()) PrintTimingTable();
  return result;
}

// Prepares stepping, always with the forward roles of A and B. After success the priority stays
// raised and the screen copy stays held until StepEnd.
HRESULT CVideoFX::StepBegin(std::span<IDirectDrawSurface* const> auxSurfaces, IDirectDrawSurface* surfaceB) {
  if (HRESULT hr = PrepareSources(auxSurfaces, surfaceB, true); hr < 0) return hr;
  EffectSystemHooks& hooks = HooksOf(environment_);
  Touch();
  Sleep(20);
  hooks.LowerAudioPriority();
  hooks.SetPriority(hooks.HighestPriorityClass(), 1);
  prioritySet_ = true;
  // Mixing goes on while stepping; only its priority is lowered.
  hooks.LowerAudioPriority();
  return 0;
}

// Paints and shows any one frame, in any order; RenderFrame refuses a number outside the effect.
// renderFields receives the painting time in fields and stays 0 if painting or flipping fails.
HRESULT CVideoFX::StepFrame(int frame, double* renderFields) {
  if (renderFields) *renderFields = 0;
  currentFrame_ = frame;
  currentRecord_ = nullptr;
  if (HRESULT hr = RenderFrame(); hr < 0) return hr;
  if (HRESULT hr = FlipFrame(false); hr < 0) return hr;
  if (renderFields) *renderFields = renderFields_;
  return 0;
}

HRESULT CVideoFX::StepEnd() {
  EffectSystemHooks& hooks = HooksOf(environment_);
  if (prioritySet_) hooks.RestorePriority();
  prioritySet_ = false;
  hooks.RaiseAudioPriority();
  ReleaseScreenCopy();
  return 0;
}

// Prints one stage for every valid frame: the time since the stage before it and, unless that
// stage is the base itself, the time since base. Stage n is measured against n - 1, so the stamp
// numbers must follow the order of events.
void CVideoFX::PrintTimingColumn(const char* name, int n, int base) const {
  // Without a measured field length the divisor is 1, which prints raw ticks and avoids a division
  // by zero.
  const double ticksPerField = environment_.mode.cyclesPerField > 0 ? environment_.mode.cyclesPerField : 1;
  auto fields = [&](const EffectTimingRecord& r, int to, int from) {
    return double(std::int64_t(r.stamps[std::size_t(to)] - r.stamps[std::size_t(from)])) / ticksPerField;
  };
  Print("\n%s:\n", name);
  double sum = 0;
  int count = 0;
  for (const EffectTimingRecord& r : timingRecords_)
    if (r.valid) {
      sum += fields(r, n, n - 1);
      ++count;
    }
  const double average = count ? sum / count : 0;
  // Marks a change of more than 30 percent, ignoring pairs where both times are 0.1 field or less.
  // Against 0.5 a time of 0.7 is marked and 0.6 is not. A zero reference never marks, so the first
  // valid frame gets no $$$.
  auto differs = [](double delta, double reference) {
    return (reference > 0.1 || delta > 0.1) && reference != 0 && std::fabs(1 - delta / reference) > 0.3;
  };
  double previous = 0;
  for (std::size_t i = 0; i < timingRecords_.size(); ++i) {
    const EffectTimingRecord& r = timingRecords_[i];
    if (!r.valid) continue;
    const double delta = fields(r, n, n - 1);
    const char* mark1 = differs(delta, average) ? "  ***" : "";
    const char* mark2 = differs(delta, previous) ? "  $$$" : "";
    if (n - 1 == base) Print("%3d          =%7.4f%s%s\n", int(i), delta, mark1, mark2);
    else Print("%3d +%7.4f =%7.4f%s%s\n", int(i), delta, fields(r, n, base), mark1, mark2);
    previous = delta;
  }
}

void CVideoFX::PrintTimingTable() const {
  PrintTimingColumn("locked", kLocked, kStart);
  // Looked up by stage minus kBlitsSent, so the names must stay in the order of the stamp
  // constants.
  const char* names[] = {"blitsSent", "blitsFinished", "cpuFinished", "beforeFlip", "flipSent", "flipFinished",
                         "nextField"};
  for (int n = kBlitsSent; n <= kNextField; ++n) PrintTimingColumn(names[n - kBlitsSent], n, kLocked);
}

}  // namespace vireo
