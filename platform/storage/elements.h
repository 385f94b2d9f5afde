// The COM objects over an open compound file: storages, streams and element enumerators.
#pragma once

#include <memory>
#include <vector>

#include "storage/com_ref.h"
#include "storage/document.h"

namespace norv::platform::storage {

// The root storage of a document (it follows the document's root through Revert).
ComRef<IStorage> make_root_storage(std::shared_ptr<Document> doc);
// An element opened with `mode`; the caller has counted the open in node->opens.
ComRef<IStorage> make_child_storage(std::shared_ptr<Document> doc, std::shared_ptr<Node> node, DWORD mode);
ComRef<IStream> make_stream(std::shared_ptr<Document> doc, std::shared_ptr<Node> node, DWORD mode,
                            std::uint64_t position);

// What EnumElements reports of one element, taken when the enumerator is made.
struct ElementInfo {
  std::u16string name;
  DWORD type = STGTY_STREAM;
  std::uint64_t size = 0;
  std::uint64_t created = 0;
  std::uint64_t modified = 0;
  GUID clsid = GUID_NULL;
  DWORD state_bits = 0;
};
ComRef<IEnumSTATSTG> make_element_enum(std::shared_ptr<const std::vector<ElementInfo>> items, std::size_t position);

// Fills a STATSTG; the name is copied with CoTaskMemAlloc unless STATFLAG_NONAME.
HRESULT fill_stat(STATSTG* out, DWORD flags, std::u16string_view name, const ElementInfo& info, DWORD mode);

// Checks the mode bits of an element inside a storage (stream or storage, create or open).
HRESULT check_element_mode(DWORD mode, bool is_stream, bool creating);

}  // namespace norv::platform::storage
