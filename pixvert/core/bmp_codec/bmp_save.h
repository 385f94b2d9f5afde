// Writing a picture's rows into a BMP file in the codec's layout.
#pragma once

#include "pixvert/core/bmp_codec/bmp_codec.h"
#include "pixvert/image.h"
#include "pixvert/stream.h"

namespace pixvert {

// After BmpCodec::WriteHeader: makes the row writer, asks the picture for a chain to the
// codec's layout, and runs the picture's rows through both into the stream (the progress sink
// is asked before each step; 1 stops with E_ABORT). A palette the chain built (a true-colour
// picture written at 8 bits or fewer) goes into the codec's header and the file's colour table.
HRESULT bmp_write_rows(BmpCodec& codec, IPixvertImage* picture, IPixvertStream* stream,
                       IFotrixProgress* progress);

}  // namespace pixvert
