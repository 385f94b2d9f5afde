// The control property set: the named, typed values that a control's exchange produced or that
// a stream held, and its stream form (olecontrol/prop_exchange.h describes the bytes).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "win/oleauto.h"

namespace norv::olecontrol {

inline constexpr std::uint32_t kPropertySetMagic = 0x3150434E;  // "NCP1"
inline constexpr VARTYPE kBytesType = VT_ARRAY | VT_UI1;

struct StoredProperty {
  std::string name;
  VARTYPE type = VT_EMPTY;
  std::int64_t number = 0;  // VT_I2, VT_I4, VT_UI4, VT_BOOL
  std::string bytes;        // VT_BSTR (UTF-8), byte arrays
};

struct PropertySet {
  DWORD version = 0;
  std::vector<StoredProperty> properties;

  const StoredProperty* find(std::string_view name) const;
  // The whole stream form.
  std::vector<std::uint8_t> serialise() const;
};

// Parses the part of the stream form after the magic and size fields: `block` is exactly the
// `size` bytes. S_OK, or STG_E_INVALIDHEADER for a block that is not a well-formed property set.
HRESULT parse_property_block(std::span<const std::uint8_t> block, PropertySet& set);

}  // namespace norv::olecontrol
