/*
 * Holds one picture and resizes, converts or copies it. Type 1 has 3 bytes per pixel and type 2
 * has 4. SetImage makes the drawing and bitmap surfaces on first use, so a picture with bits
 * implies that both exist, and the other methods rely on that. Resize and ConvertType build a
 * complete new buffer and pass it to Replace as their last step, so the old picture survives a
 * failure.
 */
#include <cstring>
#include <new>

#include "binsrv/display_list.h"
#include "frame/class_table.h"
#include "picon/decoded_picon_object.h"

namespace binsrv {

IUnknown* DecodedPicon::Make() { return new (std::nothrow) DecodedPicon(); }

DecodedPicon::~DecodedPicon() {
  // The picture goes first, because freeing its bits still needs draw_.
  Replace({});
  if (draw_ != nullptr) draw_->Release();
  if (bitmap_ != nullptr) bitmap_->Release();
}

HRESULT DecodedPicon::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDecodedPicon) {
    *out = static_cast<IDecodedPicon*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG DecodedPicon::AddRef() { return ++refs_; }

ULONG DecodedPicon::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Works on locals and stores both pointers at the end, so the object has either both surfaces or
// none and a later call can try again.
HRESULT DecodedPicon::MakeSurfaces() {
  if (draw_ != nullptr) return S_OK;
  IDrawSurface* draw = nullptr;
  IBitmapSurface* bitmap = nullptr;
  if (CreateObjectByClsid(CLSID_DrawSurface, IID_IDrawSurface, reinterpret_cast<void**>(&draw)) != S_OK ||
      CreateObjectByClsid(CLSID_BitmapSurface, IID_IBitmapSurface, reinterpret_cast<void**>(&bitmap)) != S_OK ||
      draw->Initialize(bitmap) != S_OK) {
    if (draw != nullptr) draw->Release();
    if (bitmap != nullptr) bitmap->Release();
    return E_FAIL;
  }
  draw_ = draw;
  bitmap_ = bitmap;
  return S_OK;
}

void DecodedPicon::Replace(const BinImageDescriptor& image) {
  // The bits are kept when the new descriptor points to the same buffer. This test needs the old
  // value of borrowed_, which is cleared below.
  if (image_.bits != nullptr && image_.bits != image.bits && !borrowed_ && draw_ != nullptr) draw_->FreeBuffer(image_.bits);
  image_ = image;
  borrowed_ = false;
}

HRESULT DecodedPicon::SetImage(const BinImageDescriptor& image, bool borrowed) {
  if (image.type != 1 && image.type != 2) return E_FAIL;
  if (MakeSurfaces() != S_OK) return E_FAIL;
  Replace(image);
  // Must follow Replace, which resets the flag.
  borrowed_ = borrowed;
  return S_OK;
}

BinImageDescriptor DecodedPicon::Detach() {
  const BinImageDescriptor image = image_;
  // Cleared directly, since Replace would free the bits that are being handed over.
  image_ = {};
  borrowed_ = false;
  return image;
}

HRESULT DecodedPicon::Resize(LONG width, LONG height) {
  if (width == image_.width && height == image_.height) return S_OK;
  // Width and height are stored as SHORT, hence the limit of 32767. Type 2 must be converted
  // before it can be resized.
  if (image_.type != 1 || image_.bits == nullptr || width < 1 || height < 1 || width > 0x7FFF || height > 0x7FFF)
    return E_FAIL;
  // The bitmap surface's resize is this picon's: the box kernel by the whole ratio after the
  // reduction to that multiple, the magnifier for growth.
  BYTE* resized = nullptr;
  if (bitmap_->ResizeImage24(image_.bits, &resized, image_.stride, image_.width, image_.height, width, height, 0) != S_OK ||
      resized == nullptr)
    return E_FAIL;
  BinImageDescriptor made{1, SHORT(width), SHORT(height), nullptr, 0};
  // The resized pixels are released with operator delete, but Replace later frees through
  // draw_->FreeBuffer, so they are copied into a buffer of the drawing surface.
  if (draw_->CreateBuffer(width, height, 3, &made.stride, &made.bits) != S_OK) {
    ::operator delete(resized);
    return E_FAIL;
  }
  const std::size_t row = std::size_t(width) * 3;
  // Source rows are packed, 15 bytes for a width of 5, while the target rows lie made.stride
  // apart, so one copy of the whole block would not do.
  for (LONG y = 0; y < height; ++y) std::memcpy(made.bits + std::ptrdiff_t(y) * made.stride, resized + y * row, row);
  ::operator delete(resized);
  Replace(made);
  return S_OK;
}

HRESULT DecodedPicon::ConvertType(LONG type) {
  if (type == image_.type) return S_OK;
  if (image_.bits == nullptr) return E_FAIL;
  const LONG w = image_.width, h = image_.height;
  BinImageDescriptor made{type, image_.width, image_.height, nullptr, 0};
  if (image_.type == 2 && type == 1) {
    if (draw_->CreateBuffer(w, h, 3, &made.stride, &made.bits) != S_OK) return E_FAIL;
    // The picture is composited as an image element onto a cleared buffer.
    for (LONG y = 0; y < h; ++y) std::memset(made.bits + std::ptrdiff_t(y) * made.stride, 0, std::size_t(w) * 3);
    const BinImageRecord record{0, 0, image_};
    const BinSurfaceDescriptor surface{0, SHORT(w), SHORT(h), made.bits, made.stride};
    const RECT clip{0, 0, w, h};
    if (draw_->DrawImages(&record, &surface, &clip, 1) != S_OK) {
      draw_->FreeBuffer(made.bits);
      return E_FAIL;
    }
  } else if (image_.type == 1 && type == 2) {
    if (draw_->CreateBuffer(w, h, 4, &made.stride, &made.bits) != S_OK) return E_FAIL;
    for (LONG y = 0; y < h; ++y) {
      const BYTE* from = image_.bits + std::ptrdiff_t(y) * image_.stride;
      BYTE* to = made.bits + std::ptrdiff_t(y) * made.stride;
      for (LONG x = 0; x < w; ++x, from += 3, to += 4) {
        // Each pixel gets 255 in front and keeps the order of its three bytes: 10, 20, 30 becomes
        // 255, 10, 20, 30.
        to[0] = 255;
        to[1] = from[0];
        to[2] = from[1];
        to[3] = from[2];
      }
    }
  } else {
    return E_FAIL;
  }
  Replace(made);
  return S_OK;
}

HRESULT DecodedPicon::Clone(IDecodedPicon** picon) {
  if (picon == nullptr) return E_POINTER;
  *picon = nullptr;
  // An empty picon has type 0 and stops here, before draw_ is used, which may still be null.
  if (image_.type != 1 && image_.type != 2) return BINSRV_E_IMAGETYPE;
  BinImageDescriptor copy{};
  if (draw_->DuplicateImage(&image_, &copy) != S_OK) return E_FAIL;
  auto* made = static_cast<DecodedPicon*>(static_cast<IDecodedPicon*>(Make()));
  if (made == nullptr) {
    draw_->FreeBuffer(copy.bits);
    return E_FAIL;
  }
  // Make returns the object with count 0. This reference becomes the caller's on success and lets
  // Release delete the object on failure.
  made->AddRef();
  if (made->SetImage(copy, false) != S_OK) {
    // A failed SetImage has not taken the bits, so they are still this method's to free.
    draw_->FreeBuffer(copy.bits);
    made->Release();
    return E_FAIL;
  }
  *picon = made;
  return S_OK;
}

}  // namespace binsrv
