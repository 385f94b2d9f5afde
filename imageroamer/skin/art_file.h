// The program's art files, loaded through the picture library into raster buffers (top row
// first, rows packed).
#pragma once

#include "win/types.h"
#include "zxr/izxr.h"

struct IPixvertManager;

namespace imageroamer {

struct ArtBuffer {
  BYTE* bits = nullptr;  // the raster's buffer; the owner frees it with FreeBuffer
  LONG width = 0;
  LONG height = 0;
};

// `pixel_format`: 0x400 (24-bit) or 0x800 (32-bit, made into the raster's premultiplied form).
bool LoadArt(IPixvertManager* pictures, IZXR* raster, const char* name, DWORD pixel_format, ArtBuffer* out);

}  // namespace imageroamer
