// The open compound file's tree in memory. A stream's bytes stay in the file (its extent in the
// last written image) until it is first changed. From then on a small stream's bytes are held
// in the node, and a large one's go to the sectors of the next image (see pending_image.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "storage/compound_image.h"
#include "storage/element_names.h"

namespace norv::platform::storage {

struct Node {
  std::u16string name;
  bool is_storage = false;
  GUID clsid = GUID_NULL;
  std::uint32_t state_bits = 0;
  std::uint64_t created = 0;   // FILETIME ticks, storages only
  std::uint64_t modified = 0;  // FILETIME ticks, storages only

  // Streams: the size, and where the bytes are.
  enum class Where { kMemory, kImage, kPending };
  std::uint64_t size = 0;
  Where where = Where::kMemory;
  Extent extent;                       // kImage: in the image the file was read from
  std::vector<std::uint8_t> bytes;     // kMemory
  std::vector<std::uint32_t> pending;  // kPending: sectors of the next image

  // Storages: the elements, in directory order.
  std::map<std::u16string, std::shared_ptr<Node>, NameOrder> children;
  Node* parent = nullptr;

  // Element objects (and stream clones) that have it open; elements open exclusively.
  int opens = 0;
  // Destroyed, or replaced, while an object still refers to it.
  bool removed = false;
};

// Detaches a subtree from the tree and marks every node in it removed, so objects that still
// hold one of them answer STG_E_REVERTED.
void mark_removed(Node& node);

// FILETIME ticks (100 ns since 1601) of the present moment.
std::uint64_t filetime_now();

}  // namespace norv::platform::storage
