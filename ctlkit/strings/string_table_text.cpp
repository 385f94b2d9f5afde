// The string table's text-file form: one "id,text" line per entry. Saving goes through a
// temporary file and a rename so a failed save never leaves half a table behind.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ctlkit/string_table.h"
#include "norv/owned_handle.h"
#include "norv/temporary_file.h"
#include "win/file.h"
#include "win/kernel.h"

namespace ctlkit {
namespace {

using FileHandle = norv::OwnedHandle;

bool ReadWholeFile(HANDLE file, std::string& contents) {
  for (;;) {
    char piece[4096];
    DWORD read = 0;
    if (!ReadFile(file, piece, sizeof piece, &read, nullptr)) return false;
    if (read == 0) return true;
    contents.append(piece, read);
  }
}

// A line's entry: its leading decimal number (as strtol reads it) when non-zero, and the text
// after its first comma. False for lines that carry no entry.
bool ParseLine(std::string_view line, NorvStringTable::Entry& entry) {
  const std::string text(line);
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  errno = 0;
  const long number = std::strtol(text.c_str(), nullptr, 10);
  if (number == 0) return false;
  entry.id = DWORD(static_cast<unsigned long>(number));
  entry.text = text.substr(comma + 1);
  return true;
}

}  // namespace

HRESULT NorvStringTable::LoadText(const char* path) {
  if (path == nullptr) return E_INVALIDARG;
  FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return E_ACCESSDENIED;
  std::string contents;
  if (!ReadWholeFile(file.get(), contents)) return E_ACCESSDENIED;
  entries_.clear();
  std::string_view rest(contents);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Files written on systems with two-byte line ends read the same.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A text stops at a zero byte, as it does in the stream form.
    line = line.substr(0, line.find('\0'));
    Entry entry{};
    if (ParseLine(line, entry)) entries_.push_back(std::move(entry));
  }
  return S_OK;
}

HRESULT NorvStringTable::SaveText(const char* path) {
  if (path == nullptr) return E_INVALIDARG;
  norv::TemporaryFile temporary(path, "stb");
  if (temporary.name().empty()) return E_ACCESSDENIED;
  FileHandle file(CreateFileA(temporary.name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
  if (!file.valid()) return E_ACCESSDENIED;
  bool ok = true;
  for (const Entry& entry : entries_) {
    const std::string line = std::to_string(entry.id) + "," + entry.text + "\n";
    DWORD written = 0;
    if (!WriteFile(file.get(), line.data(), DWORD(line.size()), &written, nullptr) || written != line.size()) {
      ok = false;
      break;
    }
  }
  ok = file.close() && ok;
  if (!ok) return E_FAIL;
  if (FAILED(temporary.replace(path))) return E_ACCESSDENIED;
  return S_OK;
}

}  // namespace ctlkit
