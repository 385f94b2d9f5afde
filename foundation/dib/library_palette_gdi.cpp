// The GDI palettes of the library: the computed library palette and the identity palette,
// made once on first use and deleted when the module unloads.
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/library_palette.h"
#include "win/debug.h"
#include "win/errors.h"

namespace {

// LOGPALETTE already holds one entry, so the block adds room for 255 more to reach 256. GDI keeps
// its own copy, so the block can go on return; null means creation failed.
HPALETTE make_palette(const std::array<PALETTEENTRY, 256>& entries) {
  std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
  log->palVersion = 0x300;
  log->palNumEntries = 256;
  std::memcpy(block.data() + offsetof(LOGPALETTE, palPalEntry), entries.data(), 256 * sizeof(PALETTEENTRY));
  return CreatePalette(log);
}

struct LibraryPalettes {
  LibraryPalettes() {
    identity = make_palette(GetIdentityPaletteEntries());
    library = make_palette(GetLibraryPaletteEntries());
    // The library palette is created last, so GetLastError still refers to its CreatePalette call.
    if (library == nullptr) {
      char text[64];
      std::snprintf(text, sizeof text, "CreatePalette failed, error = %u\n", static_cast<unsigned>(GetLastError()));
      OutputDebugStringA(text);
    }
  }
  ~LibraryPalettes() {
    if (identity != nullptr) DeleteObject(identity);
    if (library != nullptr) DeleteObject(library);
  }
  LibraryPalettes(const LibraryPalettes&) = delete;
  LibraryPalettes& operator=(const LibraryPalettes&) = delete;

  HPALETTE identity = nullptr;
  HPALETTE library = nullptr;
};

// The first caller constructs the pair while concurrent callers wait. A failed creation is not
// retried: its handle stays null until unload.
const LibraryPalettes& palettes() {
  static const LibraryPalettes instance;
  return instance;
}

}  // namespace

void CreateLibraryPalettes() { palettes(); }

HPALETTE GetLibraryPalette() { return palettes().library; }

void RealizeLibraryPalette(HWND window) {
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  if (GetDeviceCaps(dc, BITSPIXEL) < 16) {
    // TRUE selects it as a background palette, mapping its colours to those already realised where
    // possible.
    HPALETTE previous = SelectPalette(dc, palettes().library, TRUE);
    RealizePalette(dc);
    // The previous palette goes back before the DC is released, so the DC does not keep the
    // library palette selected.
    SelectPalette(dc, previous, TRUE);
    RealizePalette(dc);
  }
  ReleaseDC(window, dc);
}

HPALETTE SelectIdentityPalette(HDC dc) {
  if (GetDeviceCaps(dc, BITSPIXEL) >= 16) return nullptr;
  return SelectPalette(dc, palettes().identity, TRUE);
}
