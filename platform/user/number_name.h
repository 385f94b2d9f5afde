// How the window manager keys a number given in place of a name (a resource, a window property, a
// dialog item's class or text): "#" and the number, as resources name their numbers.
#pragma once

#include <string>

#include "win/resource.h"

namespace norv::platform::user {

inline std::string number_name(ULONG_PTR number) {
  // Appended rather than written "#" + std::to_string(number): GCC 12 at -O3 wrongly sees the
  // two strings overlap there (-Wrestrict).
  std::string name = "#";
  name += std::to_string(number);
  return name;
}

// A name as it is, or the number a MAKEINTRESOURCE pointer carries in its place.
inline std::string name_or_number(LPCSTR name) {
  return IS_INTRESOURCE(name) ? number_name(reinterpret_cast<ULONG_PTR>(name)) : std::string(name);
}

}  // namespace norv::platform::user
