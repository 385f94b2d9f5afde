// Fuzz target for the player's uninstall program's show reading: the input is a show file, read
// for its version and for the content it names, with and without the suite's drive. Whatever the
// show says, every name it yields is canonical and lies inside a drive's NORV\CONTENT folder.
#include <cstdint>
#include <string>

#include "setup/install_paths.h"
#include "setup/show_content.h"

namespace {

void Check(const std::string& text, std::optional<char> suite_drive) {
  const auto names = setup::ShowContentNames(text, "E:\\NORV\\CONTENT\\SHOWS\\UNPACKAGED\\TRIP\\TRIP.TLV", suite_drive);
  if (!names) return;
  for (const std::string& name : *names) {
    const auto canonical = setup::CanonicalPath(name);
    if (!canonical || *canonical != name) __builtin_trap();
    if (name.size() < 16 || name.substr(1, 15) != ":\\NORV\\CONTENT\\") __builtin_trap();
    if (!setup::IsContentPath(name, suite_drive)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  setup::ShowVersionAccepted(text);
  Check(text, std::nullopt);
  Check(text, 'E');
  return 0;
}
