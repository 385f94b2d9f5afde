// The enhanced metafile loader and record player over arbitrary bytes: the bytes are loaded
// and, when they pass, played into a 32-bit DIB section twice: into its whole area, and
// mirrored into a small rectangle through a mapping the caller set, as picture loaders do.
#include <cstddef>
#include <cstdint>

#include "win/gdi.h"

// Text records load fonts; fontconfig keeps part of its parsed configuration for the life of
// the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(size), data);
  if (!metafile) return 0;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = 64;
  header.biHeight = -64;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                     &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, section);
  RECT whole{0, 0, 64, 64};
  PlayEnhMetaFile(dc, metafile, &whole);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportExtEx(dc, 64, 64, nullptr);
  SetWindowExtEx(dc, 1440, 1440, nullptr);
  RECT mirrored{1440, 0, 0, 720};
  PlayEnhMetaFile(dc, metafile, &mirrored);
  ENHMETAHEADER head;
  GetEnhMetaFileHeader(metafile, sizeof head, &head);
  std::uint8_t buffer[256];
  GetEnhMetaFileBits(metafile, sizeof buffer, buffer);
  SelectObject(dc, old);
  DeleteObject(section);
  DeleteDC(dc);
  DeleteEnhMetaFile(metafile);
  return 0;
}
