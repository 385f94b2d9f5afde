// Metafile handles: each owns a checked copy of the metafile's bytes.
#include <cstring>

#include "gdi/metafile_handles.h"
#include "gdi/metafile_player.h"
#include "win/errors.h"
#include "win/gdi.h"

namespace gdi::metafile {

// Handles::add steps the counter by 4 before using it, so the first handle given out is
// 0x4D460004.
Handles<HMETAFILE, Loaded>& handles() {
  static Handles<HMETAFILE, Loaded> instance(0x4D460000);
  return instance;
}

}  // namespace gdi::metafile

namespace {

HMETAFILE add(std::span<const std::uint8_t> bytes) {
  auto loaded = gdi::metafile::load(bytes);
  if (!loaded) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return gdi::metafile::handles().add(std::move(*loaded));
}

}  // namespace

HMETAFILE GetMetaFileA(LPCSTR file_name) {
  auto bytes = gdi::metafile::read_file(file_name);
  // read_file has set the last error when it returns nothing, so none is set here.
  return bytes ? add(*bytes) : nullptr;
}

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) {
  if (!data || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return add(std::span<const std::uint8_t>(data, size));
}

// A null or short buffer gets the needed size and no bytes, so a caller can ask with null,
// allocate, and call again. Zero means a bad handle.
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID out) {
  auto loaded = gdi::metafile::handles().find(metafile);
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
  // This shared reference keeps the bytes alive until playing ends, even if the handle is deleted
  // meanwhile.
  auto loaded = gdi::metafile::handles().find(metafile);
  if (!loaded) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return gdi::metafile::play(dc, *loaded) ? TRUE : FALSE;
}

// Drops only the table's reference; a call still using the metafile finishes with its own.
BOOL DeleteMetaFile(HMETAFILE metafile) {
  if (!gdi::metafile::handles().remove(metafile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
