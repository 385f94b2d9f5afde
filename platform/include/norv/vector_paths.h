// Whether kernels that keep a vectorised path beside their plain one take it. Both give the same
// bytes; NORV_VECTOR=0 in the environment starts a process on the plain paths (for comparing and
// benchmarking), and tests switch between the two to check that they agree.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace norv {

inline std::atomic<bool>& vector_paths_switch() {
  static std::atomic<bool> on{[] {
    const char* value = std::getenv("NORV_VECTOR");
    return value == nullptr || std::strcmp(value, "0") != 0;
  }()};
  return on;
}

inline bool vector_paths() { return vector_paths_switch().load(std::memory_order_relaxed); }
inline void use_vector_paths(bool on) { vector_paths_switch().store(on, std::memory_order_relaxed); }

}  // namespace norv
