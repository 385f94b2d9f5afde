/*
 * Reads the start or the end of a file and writes whole files by replacement. Both readers share
 * one loop that fills a presized string, and each decides what a short read means. The writer
 * fills and closes a temporary file before swapping it in.
 */
#include "files/whole_file.h"

#include "norv/owned_handle.h"
#include "norv/temporary_file.h"
#include "win/file.h"
#include "win/kernel.h"

namespace fotrix {
namespace {

using FileHandle = norv::OwnedHandle;

// Reads until `bytes` is full or the file ends; the bytes read.
std::size_t ReadInto(HANDLE file, std::string& bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    DWORD read = 0;
    // One ReadFile may return fewer bytes than asked, so the loop goes on until a read fails or
    // yields 0, the end of the file.
    if (!ReadFile(file, bytes.data() + filled, DWORD(bytes.size() - filled), &read, nullptr) || read == 0) break;
    filled += read;
  }
  return filled;
}

}  // namespace

std::optional<std::string> ReadFileStart(const std::string& path, std::size_t count) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  std::string bytes(count, '\0');
  bytes.resize(ReadInto(file.get(), bytes));
  return bytes;
}

std::optional<std::string> ReadFileTail(const std::string& path, std::size_t count) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  LARGE_INTEGER back{};
  // Counts back from the end: the last 4 bytes of a 10-byte file start at 6. A count beyond the
  // file's size makes the seek fail.
  back.QuadPart = -static_cast<LONGLONG>(count);
  if (!SetFilePointerEx(file.get(), back, nullptr, FILE_END)) return std::nullopt;
  std::string bytes(count, '\0');
  if (ReadInto(file.get(), bytes) != count) return std::nullopt;
  return bytes;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes) {
  norv::TemporaryFile temporary(path, "ftx");
  if (temporary.name().empty()) return false;
  {
    FileHandle file(CreateFileA(temporary.name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) || written != bytes.size())
      return false;
    // The handle shares nothing, so it must be closed before the file can take the target's place.
    if (!file.close()) return false;
  }
  return SUCCEEDED(temporary.replace(path));
}

}  // namespace fotrix
