/*
 * Validates element names and puts them in directory order. Comparison folds each code unit with a
 * fixed mapping, independent of locale, so the order is the same on every machine. The check for
 * new names builds on the one for lookups.
 */
#include "storage/element_names.h"
#include "norv/utf16.h"

#include "storage/cfb_format.h"
#include "win/storage.h"

namespace norv::platform::storage {

char16_t upper_unit(char16_t u) {
  if (u >= u'a' && u <= u'z') return static_cast<char16_t>(u - 0x20);
  if (u < 0xE0) return u;
  // Latin-1 lower-case letters (except the division sign) and y with diaeresis.
  if (u <= 0xFE) return u == 0xF7 ? u : static_cast<char16_t>(u - 0x20);
  if (u == 0xFF) return 0x178;
  // Latin Extended-A: upper and lower case alternate in pairs.
  if ((u >= 0x100 && u <= 0x137) || (u >= 0x14A && u <= 0x177)) return static_cast<char16_t>(u & ~1u);
  // Here the odd code is the capital: 0x13A becomes 0x139.
  if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E)) return (u & 1u) ? u : static_cast<char16_t>(u - 1);
  // Greek and Cyrillic.
  if (u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2) return static_cast<char16_t>(u - 0x20);
  if (u >= 0x430 && u <= 0x44F) return static_cast<char16_t>(u - 0x20);
  if (u >= 0x450 && u <= 0x45F) return static_cast<char16_t>(u - 0x50);
  // Units outside these ranges, surrogates included, compare as they are.
  return u;
}

int compare_names(std::u16string_view a, std::u16string_view b) {
  // Length decides first, so "b" sorts before "AA".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = upper_unit(a[i]);
    char16_t y = upper_unit(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

HRESULT check_lookup_name(const OLECHAR* name, std::u16string* out) {
  if (name == nullptr) return STG_E_INVALIDNAME;
  std::size_t length = 0;
  while (name[length] != 0) {
    // Stopping at the limit keeps an overlong or unterminated name from being scanned further.
    if (++length > cfb::kMaxNameUnits) return STG_E_INVALIDNAME;
  }
  if (length == 0) return STG_E_INVALIDNAME;
  out->assign(name, length);
  return S_OK;
}

HRESULT check_new_name(const OLECHAR* name, std::u16string* out) {
  HRESULT hr = check_lookup_name(name, out);
  if (FAILED(hr)) return hr;
  // Runs on the copy, whose length is already checked.
  for (char16_t c : *out)
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!') return STG_E_INVALIDNAME;
  return S_OK;
}

std::string utf16_to_utf8(std::u16string_view text) { return utf8_from_utf16(text); }

}  // namespace norv::platform::storage
