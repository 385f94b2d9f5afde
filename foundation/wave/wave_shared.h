// What the player and the recorder share: the PCM record of a "fmt " chunk as stored, and the
// start and join of their time-critical worker threads.
#pragma once

#include <cstdint>

#include "norv/owned_handle.h"
#include "win/thread.h"
#include "win/wait.h"

namespace norv::foundation::wave {

struct PcmFormatRecord {
  std::uint16_t tag;
  std::uint16_t channels;
  std::uint32_t rate;
  std::uint32_t bytes_per_second;
  std::uint16_t align;
  std::uint16_t bits;
};
static_assert(sizeof(PcmFormatRecord) == 16);

// Runs `(owner->*Body)()` on a new layer thread at time-critical priority; null when none can be
// made.
template <typename Owner, void (Owner::*Body)()>
HANDLE StartWorker(Owner* owner) {
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID self) -> DWORD {
        (static_cast<Owner*>(self)->*Body)();
        return 0;
      },
      owner, 0, nullptr);
  if (thread != nullptr) SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
  return thread;
}

}  // namespace norv::foundation::wave
