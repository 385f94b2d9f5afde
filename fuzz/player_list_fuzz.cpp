// Fuzz target for the player's install program's reading of the player list: whatever the list
// says, every name it yields is a bare file name, named once, that cannot leave the folder it is
// copied from or into.
#include <cstdint>
#include <string>

#include "setup/player_list.h"

namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto names = setup::PlayerListNames(text);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (name.empty() || name == "." || name == ".." || name.size() >= 260) __builtin_trap();
    if (name.find_first_of("\\/:") != std::string::npos) __builtin_trap();
    if (name.front() == ' ' || name.back() == ' ') __builtin_trap();
    for (std::size_t j = 0; j < i; ++j)
      if (SameNoCase(names[j], name)) __builtin_trap();
  }
  return 0;
}
