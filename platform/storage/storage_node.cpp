#include "storage/storage_node.h"

#include "win/timing.h"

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
  // The layer's clock, so that storages made under the virtual clock carry its times.
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return (std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace norv::platform::storage
