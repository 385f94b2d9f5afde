// A key's subkeys and their values in one read transaction.
#include "norv/registry_subkeys.h"

#include "registry/registry_handles.h"
#include "registry/registry_store.h"

namespace norv {

// Names match without regard to ASCII case. The pointer leads into values, so it lasts only until
// that vector changes.
const RegistryValue* RegistrySubkey::Find(std::string_view name) const {
  const std::string folded = platform::registry::fold_name(name);
  for (const RegistryValue& value : values)
    if (platform::registry::fold_name(value.name) == folded) return &value;
  return nullptr;
}

LSTATUS RegistrySubkeysWithValues(HKEY key, std::vector<RegistrySubkey>& subkeys) {
  using namespace platform::registry;
  subkeys.clear();
  LONG error = ERROR_SUCCESS;
  Transaction txn(Transaction::Kind::read);
  if (txn.status() != ERROR_SUCCESS) return txn.status();
  const auto open = resolve_for(key, KEY_ENUMERATE_SUB_KEYS, txn, &error);
  if (!open) return error;
  if (!txn.children_with_values(open->id, [&](std::string_view child, StoredValue* value) {
        // Rows of one child arrive together, so comparing with the last entry is enough to group
        // them: A/x, A/y, B/null give A with two values and B with none.
        if (subkeys.empty() || subkeys.back().name != child) subkeys.push_back(RegistrySubkey{std::string(child), {}});
        if (value != nullptr)
          subkeys.back().values.push_back(RegistryValue{std::move(value->name), value->type, std::move(value->data)});
      })) {
    // An error can come after some rows were delivered, so the partial list is dropped.
    subkeys.clear();
    return txn.status();
  }
  return ERROR_SUCCESS;
}

}  // namespace norv
