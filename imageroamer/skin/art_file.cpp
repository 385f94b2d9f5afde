/*
 * Loads a picture file, checks the bitmap behind it and has the raster make its own buffer from
 * the pixels.
 */
#include "skin/art_file.h"

#include "ctlkit/com_ref.h"
#include "pixvert/ids.h"
#include "pixvert/image.h"
#include "pixvert/manager.h"

namespace imageroamer {

// Clears the result first without freeing a buffer it may already hold; width and height stay 0 on
// failure.
bool LoadArt(IPixvertManager* pictures, IZXR* raster, const char* name, DWORD pixel_format, ArtBuffer* out) {
  *out = {};
  ctlkit::ComRef<IPixvertImage> picture;
  if (FAILED(pictures->LoadFile2(name, pixel_format, picture.put(), nullptr, nullptr)) || !picture) return false;
  SNorvBitMap* map = nullptr;
  if (FAILED(picture->GetSNorvBitMap(&map)) || map == nullptr || map->header == nullptr || map->bits == nullptr)
    return false;
  const LONG width = map->header->biWidth;
  const LONG height = map->header->biHeight;
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
  const bool alpha = pixel_format == pixvert::PF_RGBA32;
  const LONG bytes = alpha ? 4 : 3;
  // Source rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and give a stride of
  // 16.
  const LONG stride = ((width * bytes) + 3) & ~3;
  const auto* bits = static_cast<const BYTE*>(map->bits);
  // The library's rows run bottom-up (flag 1 turns them).
  const HRESULT hr = alpha ? raster->CreateBuffer32(bits, &out->bits, stride, width, height, nullptr, 1)
                           : raster->CreateBuffer24(bits, &out->bits, stride, width, height, nullptr, 1);
  if (FAILED(hr)) return false;
  out->width = width;
  out->height = height;
  return true;
}

}  // namespace imageroamer
