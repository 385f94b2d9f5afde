// CoInitialize counting. Each thread keeps its own count and concurrency model; a thread that
// never initialised may still create objects while some thread of the process is in the
// multithreaded model (the implicit multithreaded apartment, as on Windows).
#include <atomic>

#include "com/com_state.h"
#include "win/com.h"

namespace {

struct ThreadState {
  int count = 0;
  DWORD model = COINIT_MULTITHREADED;
};
thread_local ThreadState t_state;

std::atomic<int> g_initialized_threads{0};
std::atomic<int> g_multithreaded_threads{0};

bool is_multithreaded(DWORD co_init) { return (co_init & COINIT_APARTMENTTHREADED) == 0; }

}  // namespace

namespace norv::platform::com {

bool thread_may_use_com() {
  return t_state.count > 0 || g_multithreaded_threads.load(std::memory_order_acquire) > 0;
}

}  // namespace norv::platform::com

HRESULT CoInitializeEx(LPVOID /*reserved*/, DWORD co_init) {
  if (t_state.count > 0) {
    if (is_multithreaded(t_state.model) != is_multithreaded(co_init)) return RPC_E_CHANGED_MODE;
    ++t_state.count;
    return S_FALSE;
  }
  t_state.count = 1;
  t_state.model = co_init;
  g_initialized_threads.fetch_add(1, std::memory_order_acq_rel);
  if (is_multithreaded(co_init)) g_multithreaded_threads.fetch_add(1, std::memory_order_acq_rel);
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (t_state.count == 0) return;
  if (--t_state.count > 0) return;
  if (is_multithreaded(t_state.model)) g_multithreaded_threads.fetch_sub(1, std::memory_order_acq_rel);
  if (g_initialized_threads.fetch_sub(1, std::memory_order_acq_rel) == 1) CoFreeUnusedLibraries();
}
