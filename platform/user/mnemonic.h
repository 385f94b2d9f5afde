// The "&" shortcut of a control's or a menu item's text.
#pragma once

#include <string_view>

#include "norv/utf8_text.h"

namespace norv::platform::user {

// The character after the first single "&" ("&&" is a literal "&"), in lower case so that it
// matches what WM_CHAR brings with or without Shift; 0 for a text without one. The character is
// a whole one, "&Übersicht" giving ü.
inline char32_t mnemonic_of(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return lower_case_char(char_at(text, i + 1).code);
  }
  return 0;
}

}  // namespace norv::platform::user
