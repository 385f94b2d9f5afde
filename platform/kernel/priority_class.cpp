// The process priority class, kept as a recorded value (see win/process.h).
#include <atomic>

#include "win/errors.h"
#include "win/process.h"

namespace {

// Atomic, so threads can set and read the class without a lock.
std::atomic<DWORD> g_priority_class{NORMAL_PRIORITY_CLASS};

bool names_this_process(HANDLE process) {
  return process == GetCurrentProcess();
}

}  // namespace

BOOL SetPriorityClass(HANDLE process, DWORD priority_class) {
  if (!names_this_process(process)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  switch (priority_class) {
    case IDLE_PRIORITY_CLASS:
    case BELOW_NORMAL_PRIORITY_CLASS:
    case NORMAL_PRIORITY_CLASS:
    case ABOVE_NORMAL_PRIORITY_CLASS:
    case HIGH_PRIORITY_CLASS:
      g_priority_class.store(priority_class);
      return TRUE;
    // Realtime succeeds but is recorded as high, so GetPriorityClass then answers
    // HIGH_PRIORITY_CLASS.
    case REALTIME_PRIORITY_CLASS:
      g_priority_class.store(HIGH_PRIORITY_CLASS);
      return TRUE;
    // An unknown class leaves the recorded value as it was.
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

DWORD GetPriorityClass(HANDLE process) {
  if (!names_this_process(process)) {
    SetLastError(ERROR_INVALID_HANDLE);
    // No priority class has the value 0, so it marks failure.
    return 0;
  }
  return g_priority_class.load();
}
