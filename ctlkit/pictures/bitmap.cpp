// The compact picture object: taking a picture in, handing it out, and drawing it. Its stream
// form is in bitmap_stream.cpp.
#include "ctlkit/bitmap.h"

#include <cstdint>
#include <new>

#include "ctlkit/classes.h"
#include "pictures/rle_codecs.h"

namespace ctlkit {
namespace {

bool PictureSizeOk(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxRlePictureSide && height <= kMaxRlePictureSide;
}

// A picture object of the picture library: one of this module's classes when linked in, else
// the registered server.
HRESULT CreatePicture(IPixvertImage** out) {
  return CreateObjectByClass(CLSID_PixImage, IID_IPixvertImage, reinterpret_cast<void**>(out));
}

}  // namespace

NorvBitmap::NorvBitmap(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {}

ComUtilsObject* NorvBitmap::CreateObject(IUnknown* outer, HRESULT* hr) {
  return new (std::nothrow) NorvBitmap(outer, hr);
}

HRESULT NorvBitmap::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvBitmap) return ComUtilsGetInterface(static_cast<INorvBitmap*>(this), ppv);
  if (iid == IID_IPersistStream) return ComUtilsGetInterface(static_cast<IPersistStream*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT NorvBitmap::SetFromDib(IPixvertImage* picture) {
  if (picture == nullptr) return E_INVALIDARG;
  SNorvBitMap* map = nullptr;
  const HRESULT hr = picture->GetSNorvBitMap(&map);
  if (FAILED(hr)) return hr;
  if (map == nullptr || map->header == nullptr || map->bits == nullptr) return E_FAIL;
  if ((map->pixelFormat & GetFlags()) == 0) return E_INVALIDARG;
  const std::int64_t width = map->header->biWidth, height = map->header->biHeight;
  if (!PictureSizeOk(width, height)) return E_FAIL;
  const std::size_t count = std::size_t(width) * std::size_t(height);
  // Room for the worst case: every pixel in a literal with its colour.
  std::vector<BYTE> scratch;
  try {
    scratch.resize(count * 4 + count / 128 + 16);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const std::span<const DWORD> pixels(static_cast<const DWORD*>(map->bits), count);
  const std::size_t encoded = RleEncodeAlpha(scratch, pixels, long(width), long(height));
  if (encoded == 0) return E_FAIL;
  scratch.resize(encoded);
  scratch.shrink_to_fit();
  data_ = std::move(scratch);
  width_ = std::int32_t(width);
  height_ = std::int32_t(height);
  pixel_format_ = kBitmapAlpha32;
  dirty_ = true;
  return S_OK;
}

HRESULT NorvBitmap::GetPicture(IPixvertImage** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (!has_data()) return E_FAIL;
  if (!PictureSizeOk(width_, height_)) return E_FAIL;
  IPixvertImage* picture = nullptr;
  HRESULT hr = CreatePicture(&picture);
  if (FAILED(hr)) return hr;
  hr = picture->Create(width_, height_, pixel_format_);
  SNorvBitMap* map = nullptr;
  if (SUCCEEDED(hr)) hr = picture->GetSNorvBitMap(&map);
  if (SUCCEEDED(hr) && (map == nullptr || map->bits == nullptr)) hr = E_FAIL;
  if (FAILED(hr)) {
    picture->Release();
    return hr;
  }
  const std::size_t count = std::size_t(width_) * std::size_t(height_);
  bool complete = true;
  if (pixel_format_ == kBitmapAlpha32) {
    complete = RleDecodeAlpha({static_cast<DWORD*>(map->bits), count}, data_) == count;
  } else if (pixel_format_ == kBitmapRgb24) {
    const std::size_t size = Stride24(width_) * std::size_t(height_);
    complete = RleDecodeBytes({static_cast<BYTE*>(map->bits), size}, data_) == size;
  }
  if (!complete) {
    picture->Release();
    return E_FAIL;
  }
  *out = picture;
  return S_OK;
}

HRESULT NorvBitmap::Blit(SNorvBitMap* target, long dx, long dy, long sx, long sy, long width, long height, long) {
  if (target == nullptr || target->header == nullptr || target->bits == nullptr ||
      target->pixelFormat != kBitmapRgb24) {
    return E_INVALIDARG;
  }
  if (!has_data()) return E_FAIL;
  const std::int64_t target_width = target->header->biWidth, target_height = target->header->biHeight;
  if (pixel_format_ == kBitmapRgb24) {
    if (width != width_ || width != target_width || height != height_ || height != target_height || dx != 0 ||
        dy != 0 || sx != 0 || sy != 0) {
      return E_INVALIDARG;
    }
    if (!PictureSizeOk(width_, height_)) return S_FALSE;
    const std::size_t size = Stride24(width_) * std::size_t(height_);
    return RleDecodeBytes({static_cast<BYTE*>(target->bits), size}, data_) > 0 ? S_OK : S_FALSE;
  }
  if (pixel_format_ != kBitmapAlpha32) return S_FALSE;

  std::int64_t w = width < 1 ? width_ : width, h = height < 1 ? height_ : height;
  std::int64_t y = dy, v = sy;
  if (y < 0) {
    h += y;
    v -= y;
    y = 0;
  }
  if (v < 0) {
    h += v;
    y -= v;
    v = 0;
  }
  if (y + h > target_height) h = target_height - y;
  if (v + h > height_) h = height_ - v;
  // A top-down target has no rows that this picture's bottom-up order can be drawn into.
  if (target_height < 1 || h < 1 || !PictureSizeOk(target_width, target_height)) return S_FALSE;
  y = target_height - h - y;
  v = height_ - h - v;
  const std::size_t target_size = Stride24(long(target_width)) * std::size_t(target_height);
  const Bits24 bits{{static_cast<BYTE*>(target->bits), target_size}, long(target_width), long(target_height)};
  const bool drawn = RleDrawAlpha(bits, dx, long(y), sx, long(v), long(std::min<std::int64_t>(w, kMaxRlePictureSide)),
                                  long(h), {data_, width_, height_});
  return drawn ? S_OK : S_FALSE;
}

HRESULT NorvBitmap::GetInfo(long* width, long* height, DWORD* pixelFormat) {
  if (!has_data()) return E_FAIL;
  if (width != nullptr) *width = width_;
  if (height != nullptr) *height = height_;
  if (pixelFormat != nullptr) *pixelFormat = pixel_format_;
  return width != nullptr || height != nullptr || pixelFormat != nullptr ? S_OK : S_FALSE;
}

HRESULT NorvBitmap::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = CLSID_NorvBitmap;
  return S_OK;
}

}  // namespace ctlkit
