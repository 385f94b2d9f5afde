// Where the picture object hands conversions to the conversion matrix and the conversion
// engine, which live beside it in the library.
#pragma once

#include "pixvert/image.h"

namespace pixvert {

// Converts `source` to `code`; with `callerSize` the result is attached to the caller's
// header and bits. E_NOTIMPL for the pairs the matrix leaves to the engine.
HRESULT matrix_convert(const PixvertOptions& options, IPixvertImage* source, DWORD code,
                       IPixvertImage** out, IFotrixProgress* progress,
                       BITMAPINFOHEADER* callerHeader, void* callerBits, DWORD* callerSize);
// Converts a whole picture through a chain of converter nodes.
HRESULT engine_convert(IPixvertImage* source, DWORD code, IPixvertImage** out,
                       IFotrixProgress* progress);
// Builds (without running) a chain from a picture's layout to the layout `describer` reports.
HRESULT engine_create_chain(SNorvBitMap* source, DWORD code, LayoutDescriber* describer,
                            ConverterNode** chain);
// The palette a chain's reduction node built, or null.
HRESULT engine_chain_result(ConverterNode* chain, RGBQUAD** palette);

}  // namespace pixvert
