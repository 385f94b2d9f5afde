// The walk over a picture's opcodes: in scan mode it finds the first pixel map that a load can
// use; in read mode it draws every band of the picture's depth into the picture. Every count
// and length is checked against the file held in memory, so damage fails the walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "pixvert/formats/pict/pict_layout.h"
#include "pixvert/image.h"

namespace pixvert {

// Where a read walk draws: the picture's rows (the bottom row first, `pitch` apart), its
// palette, its frame and depth, and a hook after each row that answers false to
// stop.
struct PictCanvas {
  BYTE* bits = nullptr;
  std::size_t pitch = 0;
  RGBQUAD* palette = nullptr;
  std::size_t paletteEntries = 0;  // as many as the picture's format holds
  PictRect frame;
  int depth = 0;
  std::function<bool()> rowDone;
};

struct PictScan {
  std::size_t position = 0;  // of the opcode
  PictPixMap pixmap;
};

// From `start`: S_OK with the first usable pixel map; S_FALSE when the picture ends without one;
// E_NOTIMPL for embedded movie data; E_FAIL for damage or a pixel map no load can place.
HRESULT pict_scan(std::span<const std::uint8_t> file, std::size_t start, const PictRect& frame, PictScan& found);

// From `start` to the end of the picture, draws every band whose depth is the canvas's. S_OK
// when one was drawn; S_FALSE when none; E_ABORT when the hook stops; else as pict_scan.
HRESULT pict_draw(std::span<const std::uint8_t> file, std::size_t start, PictCanvas& canvas);

}  // namespace pixvert
