#include "storage/storage_node.h"

#include <chrono>

namespace norv::platform::storage {

void mark_removed(Node& node) {
  if (node.parent != nullptr) {
    auto it = node.parent->children.find(node.name);
    if (it != node.parent->children.end() && it->second.get() == &node) {
      std::shared_ptr<Node> keep = it->second;  // the caller may hold only this reference
      node.parent->children.erase(it);
      node.parent = nullptr;
      std::vector<Node*> pending{&node};
      while (!pending.empty()) {
        Node* current = pending.back();
        pending.pop_back();
        current->removed = true;
        for (auto& [name, child] : current->children) pending.push_back(child.get());
      }
      return;
    }
  }
  node.removed = true;
}

std::uint64_t filetime_now() {
  // FILETIME counts 100 ns ticks from 1601-01-01; the Unix epoch is 11644473600 s later.
  constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return kUnixEpoch + static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100);
}

}  // namespace norv::platform::storage
