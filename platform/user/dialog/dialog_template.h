// Reading a dialog template (DLGTEMPLATE and its items) into a plain description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win/user.h"

namespace norv::platform::user {

struct DialogItemTemplate {
  DWORD style = 0;
  DWORD ex_style = 0;
  RECT units{};  // dialog units: x, y, x + cx, y + cy
  WORD id = 0;
  std::string class_name;  // the standard classes by name ("Button" for atom 0x80 ...)
  std::string text;
  std::vector<std::uint8_t> creation_data;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD ex_style = 0;
  RECT units{};
  std::string class_name;  // empty: the dialog class
  std::string title;
  bool has_font = false;
  int points = 0;
  std::string face;
  std::vector<DialogItemTemplate> items;
};

// `size` bounds the reading (a template in memory has none: SIZE_MAX). Nullopt for a template cut
// short, a menu (not offered) or the extended form.
std::optional<DialogTemplate> read_dialog_template(const std::uint8_t* data, std::size_t size);

}  // namespace norv::platform::user
