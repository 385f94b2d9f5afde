// The library's one module record: its instance handle and the counts that decide whether it
// may be unloaded.
#pragma once

#include <atomic>

#include "win/types.h"

namespace help {

struct HelpModule {
  explicit HelpModule(HINSTANCE library) : instance(library) {}

  HINSTANCE instance;
  std::atomic<LONG> objects{0};
  std::atomic<LONG> locks{0};

  bool can_unload() const { return objects.load() == 0 && locks.load() == 0; }
};

}  // namespace help
