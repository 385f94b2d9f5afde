// Element names: UTF-16, at most 31 characters, compared without regard to case in the order the
// compound file format keeps its directory trees (shorter names first, then code unit by code
// unit after upper-casing).
#pragma once

#include <string>
#include <string_view>

#include "win/types.h"

namespace norv::platform::storage {

// Simple upper-case mapping of one UTF-16 code unit (Latin, Greek and Cyrillic letters).
char16_t upper_unit(char16_t unit);

// <0, 0 or >0 in directory order.
int compare_names(std::u16string_view a, std::u16string_view b);

struct NameOrder {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const { return compare_names(a, b) < 0; }
};

// A name given to create or rename an element: non-empty, at most 31 characters, none of
// '/', '\\', ':' or '!'. STG_E_INVALIDNAME otherwise.
HRESULT check_new_name(const OLECHAR* name, std::u16string* out);
// A name given to find an element: non-empty and at most 31 characters.
HRESULT check_lookup_name(const OLECHAR* name, std::u16string* out);

// Paths given in UTF-16 to the layer's UTF-8 (unpaired surrogates become U+FFFD).
std::string utf16_to_utf8(std::u16string_view text);

}  // namespace norv::platform::storage
