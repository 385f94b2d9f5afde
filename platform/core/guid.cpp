/*
 * Converts GUIDs to and from their braced text form. Writing gives upper-case digits, reading
 * takes either case, and any departure from the fixed layout yields nullopt rather than a partly
 * filled GUID.
 */
#include "win/guid.h"

#include <cstdio>

namespace norv {

std::string guid_to_string(REFGUID g) {
  // 38 characters and the terminator.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

std::optional<GUID> guid_from_string(std::string_view text) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters, dashes at fixed places.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  // Reads exactly the given number of hex digits at a fixed position. The length test above keeps
  // every position in range, and a dash or brace among the digits fails.
  auto hex = [&](std::size_t pos, std::size_t digits, std::uint64_t& out) {
    out = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      char c = text[pos + i];
      int v;
      if (c >= '0' && c <= '9') v = c - '0';
      else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
      else return false;
      out = out * 16 + static_cast<unsigned>(v);
    }
    return true;
  };
  for (std::size_t dash : {9u, 14u, 19u, 24u})
    if (text[dash] != '-') return std::nullopt;
  GUID g{};
  std::uint64_t v;
  if (!hex(1, 8, v)) return std::nullopt;
  g.Data1 = static_cast<DWORD>(v);
  if (!hex(10, 4, v)) return std::nullopt;
  g.Data2 = static_cast<WORD>(v);
  if (!hex(15, 4, v)) return std::nullopt;
  g.Data3 = static_cast<WORD>(v);
  // Offsets of the last eight bytes' digit pairs; the step from 22 to 25 skips the dash at 24.
  static constexpr std::size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!hex(kBytePos[i], 2, v)) return std::nullopt;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  return g;
}

}  // namespace norv
