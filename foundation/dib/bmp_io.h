// Reading and writing BMP data through byte sources and sinks; Dib's file and stream
// operations are thin wrappers over these.
#pragma once

#include "byte_io.h"
#include "foundation/dib.h"

namespace norv::foundation::dib {

inline constexpr int kBmpDone = 0;
inline constexpr int kBmpCannotOpen = 1;
inline constexpr int kBmpShortFileHeader = 2;
inline constexpr int kBmpNotBitmap = 3;
inline constexpr int kBmpBadHeader = 4;
inline constexpr int kBmpShortData = 5;

inline constexpr int kBmpWriteEmpty = -1;
inline constexpr int kBmpWriteFileHeaderFailed = 2;
inline constexpr int kBmpWriteFailed = 3;

// Replaces the Dib with the bitmap read from the source; on failure the Dib is left empty.
int read_bmp(ByteSource& source, Dib& dib);
int write_bmp(ByteSink& sink, const Dib& dib);

}  // namespace norv::foundation::dib
