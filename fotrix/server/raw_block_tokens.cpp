/*
 * Keeps a process-wide, mutex-guarded map from number tokens to global memory blocks. A block is
 * added once, looked up any number of times, and leaves the map when it is freed by its token.
 */
#include "server/raw_block_tokens.h"

#include <map>
#include <mutex>

#include "win/memory.h"

namespace fotrix {
namespace {

struct TokenTable {
  std::mutex lock;
  std::map<std::uint32_t, HGLOBAL> blocks;
  std::uint32_t next = 1;
};

TokenTable& Table() {
  // Built on first use, which C++ guarantees happens once even when several threads arrive
  // together.
  static TokenTable table;
  return table;
}

}  // namespace

std::uint32_t AddRawBlockToken(HGLOBAL block) {
  TokenTable& table = Table();
  std::lock_guard guard(table.lock);
  // Tokens wrap only after four billion hand-outs; skip 0 and any still in use.
  while (table.next == 0 || table.blocks.contains(table.next)) ++table.next;
  // After token 0xFFFFFFFF the counter becomes 0, and the loop above moves it to 1 or the next
  // free number.
  const std::uint32_t token = table.next++;
  table.blocks.emplace(token, block);
  return token;
}

// The lock covers only the lookup. The token stays valid, and the handle is good only until
// someone frees that token.
HGLOBAL RawBlockOfToken(std::uint32_t token) {
  TokenTable& table = Table();
  std::lock_guard guard(table.lock);
  auto found = table.blocks.find(token);
  return found == table.blocks.end() ? nullptr : found->second;
}

BOOL FreeRawBlockToken(std::uint32_t token) {
  TokenTable& table = Table();
  HGLOBAL block = nullptr;
  {
    std::lock_guard guard(table.lock);
    auto found = table.blocks.find(token);
    if (found == table.blocks.end()) return FALSE;
    block = found->second;
    // Erasing under the lock lets only one of two simultaneous calls for a token reach GlobalFree,
    // so the block is not freed twice.
    table.blocks.erase(found);
  }
  // GlobalFree returns null on success. The token is gone whatever the result.
  return GlobalFree(block) == nullptr;
}

}  // namespace fotrix
