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

// The plain or the vectorised paths while in scope, then what was chosen before.
class ScopedVectorPaths {
 public:
  explicit ScopedVectorPaths(bool on) : was_(vector_paths()) { use_vector_paths(on); }
  ~ScopedVectorPaths() { use_vector_paths(was_); }
  ScopedVectorPaths(const ScopedVectorPaths&) = delete;
  ScopedVectorPaths& operator=(const ScopedVectorPaths&) = delete;

 private:
  bool was_;
};
inline constexpr bool kBothPaths[] = {false, true};
inline const char* paths_name(bool vector) { return vector ? "vector paths" : "plain paths"; }

}  // namespace norv
