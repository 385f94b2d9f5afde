// Builds the chain of converter nodes between two row layouts.
#pragma once

#include <memory>

#include "pixvert/core/engine/picture_converter.h"
#include "pixvert/core/engine/video_format.h"
#include "win/bitmap.h"

namespace pixvert {

struct ChainEnds {
  VideoFormatInfo source;        // with width and height set
  VideoFormatInfo destination;   // with width set
  bool sourcePalette = false;    // the source rows are palette indices
  bool sourcePackedNibbles = false;
  const BITMAPINFOHEADER* sourceHeader = nullptr;  // with its colour table, for a palette
  int fieldOrder = 0;            // 1 when either side stores even lines first
};

// The chain; S_FALSE and no chain when the layouts need no conversion; E_INVALIDARG for a depth
// step no node makes; E_OUTOFMEMORY when a node cannot be made.
HRESULT build_chain(const ChainEnds& ends, std::unique_ptr<ConverterNode>* chain);

}  // namespace pixvert
