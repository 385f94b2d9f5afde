// Text between the site's UTF-8 and the controls' BSTRs.
#pragma once

#include <string>
#include <string_view>

#include "norv/utf16.h"
#include "win/oleauto.h"

namespace norv::control_site {

// Converts UTF-8 to a newly allocated BSTR, which the caller must free with SysFreeString, and
// zero-terminated UTF-16 back to UTF-8.
inline BSTR bstr_of(std::string_view utf8) {
  const std::u16string wide = platform::utf16_from_utf8(utf8);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

inline std::string text_of(const OLECHAR* text) {
  // A null BSTR stands for an empty string.
  if (text == nullptr) return {};
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return platform::utf8_from_utf16(std::u16string_view(text, length));
}

}  // namespace norv::control_site
