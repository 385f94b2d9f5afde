// MessageBoxA and MessageBeep.
#include <cstdio>
#include <mutex>

#include "norv/desktop_test.h"
#include "win/user.h"

namespace {

std::mutex& answer_mutex() {
  static std::mutex m;
  return m;
}

norv::desktop::MessageBoxAnswer& answer() {
  static norv::desktop::MessageBoxAnswer a;
  return a;
}

}  // namespace

namespace norv::desktop {

void set_message_box_answer(MessageBoxAnswer a) {
  std::lock_guard lock(answer_mutex());
  answer() = std::move(a);
}

}  // namespace norv::desktop

BOOL MessageBeep(UINT) { return TRUE; }
