// The log of MessageBeep's sounds that tests read.
#include <mutex>
#include <vector>

#include "mm/beep.h"
#include "norv/desktop_test.h"

namespace norv::mm {
namespace {

struct BeepLog {
  std::mutex mutex;
  std::vector<UINT> kinds;
};

BeepLog& log() {
  static BeepLog l;
  return l;
}

}  // namespace

void log_beep(UINT type) {
  std::lock_guard lock(log().mutex);
  log().kinds.push_back(type);
}

}  // namespace norv::mm

namespace norv::desktop {

std::vector<UINT> beep_log() {
  std::lock_guard lock(norv::mm::log().mutex);
  return norv::mm::log().kinds;
}

void clear_beep_log() {
  std::lock_guard lock(norv::mm::log().mutex);
  norv::mm::log().kinds.clear();
}

}  // namespace norv::desktop
