/*
 * Splits the open dialog's file buffer into show paths and compares two engine grades; StringAt
 * bounds each scan by the span, so a buffer without a final NUL still ends the walk.
 */
#include "chooser/chosen_files.h"

#include <cstring>
#include <string_view>

namespace tellarionplayer {

namespace {

// The string that starts at `at`, bounded by the buffer when its NUL is missing.
std::string_view StringAt(std::span<const char> buffer, std::size_t at) {
  if (at >= buffer.size()) return {};
  const char* begin = buffer.data() + at;
  const void* end = std::memchr(begin, '\0', buffer.size() - at);
  const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - begin)
                                 : buffer.size() - at;
  return {begin, length};
}

}  // namespace

int ReadChosenFiles(std::span<const char> buffer, std::size_t file_offset,
                    const std::function<bool(const std::string&)>& exists, ShowPathList* list) {
  list->clear();
  const std::string_view first = StringAt(buffer, 0);
  // The path "C:\a\b.tlv" has offset 5 inside its 10 characters, so it stands alone; the folder
  // "C:\a" has 4 characters, so offset 5 means names follow.
  if (file_offset < first.size()) {
    list->emplace_back(first);
    return 1;
  }
  const std::string folder(first);
  int count = 0;
  for (std::size_t at = first.size() + 1; at < buffer.size();) {
    const std::string_view name = StringAt(buffer, at);
    if (name.empty()) break;
    const std::string as_given(name);
    list->push_back(exists(as_given) ? as_given : JoinShowsFolder(folder, as_given));
    ++count;
    at += name.size() + 1;
  }
  return count;
}

bool HighColourPrefers15(int grade15, int grade16) {
  // Lower non-zero grades win: 2 against 3 gives true, while equal grades give false.
  return grade15 != 0 && (grade16 == 0 || grade15 < grade16);
}

}  // namespace tellarionplayer
