/*
 * Shares one BlendTable under a mutex: the first acquire builds it, and the release that brings
 * the user count to zero frees it.
 */
#include "zxr/kernels/shared_tables.h"

#include <memory>
#include <mutex>

namespace zxr {

namespace {
std::mutex module_lock;
std::unique_ptr<BlendTable> shared_table;
int users = 0;
}  // namespace

const BlendTable* acquire_blend_table() {
  std::lock_guard lock(module_lock);
  if (!shared_table) {
    shared_table = BlendTable::create();
    // A failed creation is not counted, so a null result must not be released.
    if (!shared_table) return nullptr;
    cubic_weights();
  }
  ++users;
  return shared_table.get();
}

void release_blend_table() {
  std::lock_guard lock(module_lock);
  if (--users == 0) shared_table.reset();
}

int blend_table_users() {
  std::lock_guard lock(module_lock);
  return users;
}

}  // namespace zxr
