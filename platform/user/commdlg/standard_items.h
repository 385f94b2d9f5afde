// Building the common dialogs' own templates, and reading what was typed into them.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "user/dialog/dialog_template.h"

namespace norv::platform::user::commdlg {

// A visible child control of a dialog template, at `units` (dialog units: left, top, right, bottom).
inline DialogItemTemplate item(const char* class_name, int id, const char* text, DWORD style, RECT units) {
  return DialogItemTemplate{
      .style = WS_CHILD | WS_VISIBLE | style, .units = units, .id = WORD(id), .class_name = class_name, .text = text};
}

// The whole text of a dialog's control.
inline std::string item_text(HWND dialog, int id) {
  int length = GetWindowTextLengthA(GetDlgItem(dialog, id));
  std::string text(std::size_t(std::max(length, 0)) + 1, '\0');
  GetDlgItemTextA(dialog, id, text.data(), int(text.size()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// A whole number from `low` to `high` written out in full, or nothing.
inline std::optional<long> whole_number(const std::string& text, long low, long high) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (*end != 0 || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace norv::platform::user::commdlg
