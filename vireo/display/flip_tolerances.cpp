/*
 * Holds the process-wide waiting rules and the time of the last flip, and converts the rules to
 * and from a mode's flag bits. The tolerances are copied in and out whole under one mutex, while
 * the wait mode and flip time are lone atomics.
 */
#include "display/flip_tolerances.h"

#include <atomic>
#include <mutex>

#include "win/timing.h"

namespace vireo {
namespace {

struct Shared {
  std::mutex lock;
  FlipTolerances tolerances;
};

// Built on first use, so callers in other static initialisers find it ready.
Shared& State() {
  static Shared shared;
  return shared;
}

std::atomic<int> g_waitMode{0};
std::atomic<std::uint64_t> g_lastFlip{0};

struct FlagBit {
  bool FlipTolerances::*member;
  std::uint32_t bit;
};
// Both conversions walk this table, so a tolerance without a row would load as its default, true,
// and not be stored.
constexpr FlagBit kBits[] = {
    {&FlipTolerances::flipBusyOk, kModeFlipBusyOk},
    {&FlipTolerances::flipStillDrawingOk, kModeFlipStillDrawingOk},
    {&FlipTolerances::flipStatusBusyOk, kModeFlipStatusBusyOk},
    {&FlipTolerances::flipStatusStillDrawingOk, kModeFlipStatusStillDrawingOk},
    {&FlipTolerances::vblankWaitOk, kModeVblankWaitOk},
    {&FlipTolerances::syncedFlip, kModeSyncedFlip},
    {&FlipTolerances::bltDoneBusyOk, kModeBltDoneBusyOk},
    {&FlipTolerances::bltDoneStillDrawingOk, kModeBltDoneStillDrawingOk},
    {&FlipTolerances::canBltBusyOk, kModeCanBltBusyOk},
    {&FlipTolerances::canBltStillDrawingOk, kModeCanBltStillDrawingOk},
};

}  // namespace

FlipTolerances CurrentTolerances() {
  std::lock_guard guard(State().lock);
  return State().tolerances;
}

void SetTolerances(const FlipTolerances& tolerances) {
  std::lock_guard guard(State().lock);
  State().tolerances = tolerances;
}

FlipTolerances TolerancesOfMode(const ModeResult& mode) {
  FlipTolerances tolerances;
  for (const FlagBit& flag : kBits) tolerances.*flag.member = (mode.flags & flag.bit) != 0;
  return tolerances;
}

void StoreTolerances(const FlipTolerances& tolerances, ModeResult& mode) {
  for (const FlagBit& flag : kBits) {
    if (tolerances.*flag.member)
      mode.flags |= flag.bit;
    else
      mode.flags &= ~flag.bit;
  }
}

void SetWaitMode(int mode) { g_waitMode.store(mode); }
int WaitMode() { return g_waitMode.load(); }

void YieldRound(int spin) {
  const int mode = g_waitMode.load(std::memory_order_relaxed);
  // Sleep(0) gives up the rest of the time slice. In mode 0, spin 0 yields and spin 1 does not;
  // mode 1 yields for both.
  if (mode == 1 || (mode == 0 && spin == 0)) Sleep(0);
}

std::uint64_t LastFlipTime() { return g_lastFlip.load(); }
void SetLastFlipTime(std::uint64_t cycles) { g_lastFlip.store(cycles); }

}  // namespace vireo
