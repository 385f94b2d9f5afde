// Metafile handles: each owns a checked copy of the metafile's bytes.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "gdi/metafile_format.h"
#include "gdi/metafile_player.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/kernel.h"
#include "win/gdi.h"

namespace {

// Larger files are refused rather than read whole into memory.
constexpr DWORD kMaxMetafileBytes = 256u << 20;

struct Registry {
  std::mutex lock;
  std::uintptr_t next = 0x4D460000;
  std::map<HMETAFILE, std::shared_ptr<const gdi::metafile::Loaded>> metafiles;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

HMETAFILE add(std::span<const std::uint8_t> bytes) {
  auto loaded = gdi::metafile::load(bytes);
  if (!loaded) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto& r = registry();
  std::lock_guard guard(r.lock);
  r.next += 4;
  auto handle = reinterpret_cast<HMETAFILE>(r.next);
  r.metafiles[handle] = std::make_shared<const gdi::metafile::Loaded>(std::move(*loaded));
  return handle;
}

std::shared_ptr<const gdi::metafile::Loaded> find(HMETAFILE handle) {
  auto& r = registry();
  std::lock_guard guard(r.lock);
  auto it = r.metafiles.find(handle);
  return it == r.metafiles.end() ? nullptr : it->second;
}

}  // namespace

HMETAFILE GetMetaFileA(LPCSTR file_name) {
  if (!file_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE file = CreateFileA(file_name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  if (size == INVALID_FILE_SIZE || high != 0 || size > kMaxMetafileBytes) {
    CloseHandle(file);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  std::vector<std::uint8_t> bytes(size);
  DWORD read = 0;
  BOOL ok = size == 0 || ReadFile(file, bytes.data(), size, &read, nullptr);
  CloseHandle(file);
  if (!ok) return nullptr;
  bytes.resize(read);
  return add(bytes);
}

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) {
  if (!data || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return add(std::span<const std::uint8_t>(data, size));
}

UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID out) {
  auto loaded = find(metafile);
  if (!loaded) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto needed = static_cast<UINT>(loaded->bytes.size());
  if (!out || size < needed) return needed;
  std::memcpy(out, loaded->bytes.data(), needed);
  return needed;
}

BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) {
  auto loaded = find(metafile);
  if (!loaded) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return gdi::metafile::play(dc, *loaded) ? TRUE : FALSE;
}

BOOL DeleteMetaFile(HMETAFILE metafile) {
  auto& r = registry();
  std::lock_guard guard(r.lock);
  if (r.metafiles.erase(metafile) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
