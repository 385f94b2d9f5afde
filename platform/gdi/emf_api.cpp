// Enhanced metafile handles: each owns a checked copy of the file's bytes.
#include <algorithm>
#include <cstring>

#include "gdi/emf_player.h"
#include "gdi/metafile_handles.h"
#include "win/errors.h"
#include "win/gdi.h"

namespace gdi::emf {

// The table is built on first use and shared by the calls below, so a handle made by one is known
// to the others.
metafile::Handles<HENHMETAFILE, Loaded>& handles() {
  static metafile::Handles<HENHMETAFILE, Loaded> instance(0x45460000);
  return instance;
}

}  // namespace gdi::emf

namespace {

// Both ways of creating a metafile end here, so bytes from a file and from memory pass the same
// load step before a handle exists.
HENHMETAFILE add(std::span<const std::uint8_t> bytes) {
  auto loaded = gdi::emf::load(bytes);
  if (!loaded) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return gdi::emf::handles().add(std::move(*loaded));
}

// The caller shares ownership, so the contents outlive a DeleteEnhMetaFile that happens while they
// are still in use.
std::shared_ptr<const gdi::emf::Loaded> find(HENHMETAFILE metafile) {
  auto loaded = gdi::emf::handles().find(metafile);
  if (!loaded) SetLastError(ERROR_INVALID_HANDLE);
  return loaded;
}

}  // namespace

HENHMETAFILE GetEnhMetaFileA(LPCSTR file_name) {
  auto bytes = gdi::metafile::read_file(file_name);
  return bytes ? add(*bytes) : nullptr;
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
  if (!data || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return add(std::span<const std::uint8_t>(data, size));
}

UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE out) {
  auto loaded = find(metafile);
  if (!loaded) return 0;
  auto needed = static_cast<UINT>(loaded->bytes.size());
  // A null buffer asks for the size; a buffer that is too small gets nothing at all, not a part.
  if (!out) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, loaded->bytes.data(), needed);
  return needed;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* out) {
  auto loaded = find(metafile);
  if (!loaded) return 0;
  // A file whose header is shorter than the structure reports its own shorter size.
  auto whole = static_cast<UINT>(std::min<std::size_t>(loaded->header.nSize, sizeof(ENHMETAHEADER)));
  if (!out) return whole;
  // Unlike the bits, the header is cut to the caller's size.
  UINT n = std::min(size, whole);
  std::memcpy(out, &loaded->header, n);
  return n;
}

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect) {
  auto loaded = find(metafile);
  if (!loaded) return FALSE;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The rectangle is in the DC's logical units while the player works in device units, so both
  // corners are converted before playing.
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  if (!LPtoDP(dc, corners, 2)) return FALSE;
  RECT device{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return gdi::emf::play(dc, *loaded, device) ? TRUE : FALSE;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
  if (!gdi::emf::handles().remove(metafile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
