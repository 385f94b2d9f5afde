/*
 * Copies a player archive into a package and enters its directory in the file table.
 * AppendPlayerData follows the back offset in the archive's last four bytes to the directory, lets
 * GetPlayerFooter read and add it, and only then rewinds and copies the archive. A bad directory
 * therefore stops the work before any byte reaches the package, while a failed copy leaves the
 * added entries in the table.
 */
#include "catalog/player_footer.h"

#include <vector>

#include "catalog/nzip_directory.h"
#include "win/file.h"

namespace tellarion::catalog {

namespace {

constexpr DWORD kCopyBlock = 1024;

// HRESULT_FROM_WIN32(0) is a success code, so a short read or write that sets no error must become
// E_FAIL.
HRESULT last_error() {
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

HRESULT GetPlayerFooter(HANDLE file, ContentCatalog& catalog, std::int32_t* data_start, std::uint64_t* source_bytes) {
  LARGE_INTEGER here{}, length{};
  if (!SetFilePointerEx(file, LARGE_INTEGER{}, &here, FILE_CURRENT) || !GetFileSizeEx(file, &length)) return last_error();
  // In a 10,000-byte archive whose directory starts at 9,700 this gives 296 bytes, leaving out the
  // four of the back offset.
  const std::int64_t bytes = length.QuadPart - 4 - here.QuadPart;
  if (bytes < std::int64_t(sizeof(NzipHeader)) || bytes > 16 * 1024 * 1024) return E_FAIL;
  std::vector<std::uint8_t> directory_bytes(static_cast<std::size_t>(bytes));
  DWORD read = 0;
  if (!ReadFile(file, directory_bytes.data(), static_cast<DWORD>(bytes), &read, nullptr)) return last_error();
  if (read != bytes) return E_FAIL;
  NzipDirectory directory;
  if (const HRESULT hr = ParseNzipDirectory(directory_bytes, &directory); FAILED(hr)) return hr;
  // An archive with more entries than the table holds is refused whole, never cut.
  if (directory.entries.size() > catalog.capacity() - catalog.used_count()) return E_FAIL;
  for (const PackageEntry& entry : directory.entries) {
    if (!catalog.AddEntry(entry)) return E_FAIL;
    *source_bytes += entry.size;
  }
  *data_start = directory.header.data_start;
  return S_OK;
}

HRESULT AppendPlayerData(const std::string& archive_path, HANDLE package, ContentCatalog& catalog,
                         std::int32_t* data_start, std::uint64_t* source_bytes) {
  const HANDLE archive = CreateFileA(archive_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (archive == INVALID_HANDLE_VALUE) return last_error();
  std::int32_t back = 0;
  DWORD read = 0;
  LARGE_INTEGER to{};
  to.QuadPart = -4;
  HRESULT hr = S_OK;
  if (!SetFilePointerEx(archive, to, nullptr, FILE_END) || !ReadFile(archive, &back, 4, &read, nullptr) || read != 4) {
    hr = last_error();
  } else {
    to.QuadPart = back;
    // The offset is negative and counts from the end: -300 leads to the header 300 bytes before
    // it. Zero or a positive value is refused.
    hr = back < 0 && SetFilePointerEx(archive, to, nullptr, FILE_END) ? GetPlayerFooter(archive, catalog, data_start, source_bytes)
                                                                      : E_FAIL;
  }
  if (SUCCEEDED(hr)) {
    std::uint8_t block[kCopyBlock];
    if (!SetFilePointerEx(archive, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) hr = last_error();
    while (SUCCEEDED(hr)) {
      if (!ReadFile(archive, block, sizeof block, &read, nullptr)) {
        hr = last_error();
        break;
      }
      if (read == 0) break;
      DWORD written = 0;
      // Every failed or short write is a failure: a package missing player bytes is broken.
      if (!WriteFile(package, block, read, &written, nullptr) || written != read) hr = last_error();
    }
  }
  // The error is already in hr, since CloseHandle may change what GetLastError returns.
  CloseHandle(archive);
  return hr;
}

}  // namespace tellarion::catalog
