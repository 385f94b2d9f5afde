// The library's compact picture: 32-bit pixels with alpha (or, from a stream, 24-bit blocks)
// kept run-length encoded, saved and loaded as a "CBM1" stream, handed back as a picture object
// and blended, clipped, into 24-bit bitmaps.
#pragma once

#include <cstdint>
#include <vector>

#include "ctlkit/ids.h"
#include "foundation/comutils.h"
#include "pixvert/image.h"
#include "win/storage.h"
#include "win/unknown.h"

inline constexpr CLSID CLSID_NorvBitmap =
    GUID{0xC5006035u, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_INorvBitmap = ctlkit::interface_id(0x435);

struct INorvBitmap : IUnknown {
  // The pixel-format codes SetFromDib takes (a plain value, not a result).
  virtual DWORD GetFlags() = 0;
  virtual HRESULT SetFromDib(IPixvertImage* picture) = 0;
  virtual HRESULT GetPicture(IPixvertImage** out) = 0;
  // Rows and columns count from the picture's and the target's top-left corners.
  virtual HRESULT Blit(SNorvBitMap* target, long dx, long dy, long sx, long sy, long width, long height,
                       long unused) = 0;
  virtual HRESULT GetInfo(long* width, long* height, DWORD* pixelFormat) = 0;
};

namespace ctlkit {

inline constexpr DWORD kBitmapAlpha32 = 0x800;
inline constexpr DWORD kBitmapRgb24 = 0x400;
// "CBM1" read as a little-endian number.
inline constexpr std::int32_t kBitmapStreamTag = 0x314D4243;
// The largest compressed block a stream may hold.
inline constexpr DWORD kMaxBitmapData = 256u << 20;

class NorvBitmap final : public ComUtilsObject, public INorvBitmap, public IPersistStream {
 public:
  NorvBitmap(IUnknown* outer, HRESULT* hr);
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  DWORD GetFlags() override { return kBitmapAlpha32; }
  HRESULT SetFromDib(IPixvertImage* picture) override;
  HRESULT GetPicture(IPixvertImage** out) override;
  HRESULT Blit(SNorvBitMap* target, long dx, long dy, long sx, long sy, long width, long height,
               long unused) override;
  HRESULT GetInfo(long* width, long* height, DWORD* pixelFormat) override;

  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

 private:
  bool has_data() const { return !data_.empty(); }

  std::vector<BYTE> data_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  DWORD pixel_format_ = 0;
  bool dirty_ = false;
};

}  // namespace ctlkit
