/*
 * Reads and writes whole files, and translates between CR LF on disk and "\n" in memory.
 * TextReader takes a complete text, converts its line ends once and then hands it out line by
 * line, so no file stays open while lines are read. TextWriter's DiskBytes does the reverse for
 * the bytes that are to be saved. Saving goes through a temporary file that replaces the target
 * only after it was written and closed, while appending works on the target itself.
 */
#include "tellarion/text_file.h"

#include <string>

#include "norv/owned_handle.h"
#include "norv/temporary_file.h"
#include "win/file.h"
#include "win/kernel.h"

namespace tellarion {
namespace {

// The runtime's text mode turns every CR LF into "\n" when it reads.
std::string FromDiskText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Only a CR directly before LF is dropped: "a\r\r\nb" becomes "a\r\nb", and a lone CR stays.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

using FileHandle = norv::OwnedHandle;

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so larger data goes out in pieces. A piece written only in
    // part counts as a failure.
    DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : DWORD(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written != chunk) return false;
    bytes.remove_prefix(chunk);
  }
  return true;
}

}  // namespace

TextReader::TextReader(std::string_view text) : text_(FromDiskText(text)) {}

std::optional<TextReader> TextReader::Open(const char* path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  return TextReader(*bytes);
}

bool TextReader::ReadRawLine(std::string* line, std::size_t buffer_size) {
  line->clear();
  // The size counts a terminator, as fgets does. Below 2 there is no room for a character, and
  // returning true would leave a caller looping without progress.
  if (AtEnd() || buffer_size < 2) return false;
  // A line longer than the limit arrives in pieces: with size 5, "abcdef\n" gives "abcd", then
  // "ef\n".
  std::size_t limit = buffer_size - 1;
  while (position_ < text_.size() && line->size() < limit) {
    char c = text_[position_++];
    *line += c;
    if (c == '\n') break;
  }
  return true;
}

bool TextReader::ReadLine(std::string* line, std::size_t buffer_size) {
  if (!ReadRawLine(line, buffer_size)) return false;
  if (!line->empty() && line->back() == '\n') line->pop_back();
  return true;
}

std::string TextWriter::DiskBytes() const {
  std::string bytes;
  // The extra sixteenth is room for the added CRs; a text with more lines simply makes the string
  // grow.
  bytes.reserve(text_.size() + text_.size() / 16);
  for (char c : text_) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

// An empty file gives an empty string, whereas a file that cannot be opened or read to its end
// gives nullopt. Bytes read before an error are discarded.
std::optional<std::string> ReadWholeFile(const char* path) {
  if (path == nullptr || *path == '\0') return std::nullopt;
  FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  return bytes;
}

bool SaveFileReplacing(const char* path, std::string_view bytes) {
  if (path == nullptr || *path == '\0') return false;
  norv::TemporaryFile temporary(path, "tln");
  if (temporary.name().empty()) return false;
  bool written = false;
  {
    FileHandle file(CreateFileA(temporary.name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid()) {
      // The bytes are flushed before the rename, so that the target's name does not pass to data
      // still waiting in the cache.
      written = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get());
      // close stands first so that it runs even after a failed write; its own failure also counts.
      written = file.close() && written;
    }
  }
  // On failure the caller hears why the file was not saved: the temporary file goes keeping the
  // last error.
  return written && SUCCEEDED(temporary.replace(path, MOVEFILE_WRITE_THROUGH));
}

bool AppendToFile(const char* path, std::string_view bytes) {
  if (path == nullptr || *path == '\0') return false;
  FileHandle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  // A distance of zero from FILE_END puts the position behind the last byte; a file that
  // OPEN_ALWAYS has just created starts at 0.
  LARGE_INTEGER end{};
  bool written = SetFilePointerEx(file.get(), end, nullptr, FILE_END) && WriteAll(file.get(), bytes);
  return file.close() && written;
}

}  // namespace tellarion
