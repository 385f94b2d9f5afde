// The visible surface is the screen itself: while a program holds it locked and writes into it,
// every vertical blank that passes shows what it holds by then, on the full screen and in the
// captured frames, rather than only what it holds when it is unlocked.
//
// The blanks are noticed by the writing thread's own waits (a paced writer sleeps between its
// slices): a wait that spans a blank is cut at the blank, the surface is shown as it stands, and
// the wait goes on. The picture cannot change while its writer waits, so what is shown is exactly
// what the blank scanned out, and it costs one conversion per field at most, however often the
// writer sleeps. A blank that falls while the writer runs is shown, as of that blank, at the
// writer's next wait: the field it began went on scanning what the writer wrote, and waiting for
// a later blank would hold back a whole field that the screen did show. Only on the real clock:
// on the virtual one the captured frames must be the same from run to run, and a paced writer's
// slices there still follow the processor.
#pragma once

#include <cstdint>
#include <mutex>

#include "kernel/sync/waitable.h"

namespace norv::ddraw {

class Surface;

class ScanOut final : public platform::WaitWatch {
 public:
  // Watches the calling thread's waits for the lock of `surface` numbered `lock_serial`, taken at
  // `locked_at_ns`: the blanks before it were the unlocked surface's.
  ScanOut(Surface& surface, std::uint64_t lock_serial, std::int64_t locked_at_ns)
      : surface_(&surface), lock_serial_(lock_serial), shown_through_ns_(locked_at_ns) {}
  // The lock ended or the surface goes away; returns once no blank is being shown.
  void end();

  bool interrupt_at(std::int64_t& at_ns) override;
  void interrupted(std::int64_t at_ns) override;

 private:
  std::mutex lock_;            // held while a blank is shown, so that end() waits for it
  Surface* surface_;           // null once ended
  const std::uint64_t lock_serial_;
  std::int64_t shown_through_ns_;  // the blanks up to this time have been shown
};

}  // namespace norv::ddraw
