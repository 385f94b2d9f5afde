/*
 * Builds a shared-memory name from a kind, a hash of the settings root and an escaped object name,
 * so processes with different roots get different names for the same object.
 */
#include "kernel/sync/shared_object_name.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "norv/settings.h"

namespace norv::platform {
namespace {

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

std::string hex64(std::uint64_t value) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return digits;
}

}  // namespace

std::string shared_object_name(std::string_view kind, std::string_view name) {
  for (std::string_view prefix : {"Global\\", "Local\\"})
    if (name.starts_with(prefix)) name.remove_prefix(prefix.size());
  std::string result = "/";
  result += kind;
  result += '-';
  result += hex64(fnv1a(settings::root().string()));
  result += '-';
  // A slash may only lead the name, so it is escaped too: "a b/c" becomes "a%20b%2Fc".
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '_' || c == '.' || c == '-') {
      result += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      result += escaped;
    }
  }
  // The result is 180 + 1 + 16 = 197 characters; the hash keeps long names with equal beginnings
  // apart.
  if (result.size() > 200) result = result.substr(0, 180) + "-" + hex64(fnv1a(name));
  return result;
}

}  // namespace norv::platform
