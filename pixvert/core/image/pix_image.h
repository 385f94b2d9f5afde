// The picture object.
#pragma once

#include <memory>

#include "pixvert/core/com_support.h"
#include "pixvert/core/image/image_properties.h"
#include "pixvert/image.h"

namespace pixvert {

class PixImage final : public ComUtilsObject, public IPixvertImage {
 public:
  PixImage(IUnknown* outer, HRESULT* result);
  ~PixImage() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT Create(LONG width, LONG height, DWORD pixelFormat) override;
  HRESULT Attach(BITMAPINFOHEADER* header, DWORD pixelFormat, void* bits) override;
  HRESULT Duplicate(IPixvertImage** out) override;
  HRESULT Reserved6(LONG a, LONG b, LONG c) override;
  HRESULT Reserved7(LONG a, LONG b, LONG c) override;
  HRESULT GetSNorvBitMap(SNorvBitMap** out) override;
  HRESULT GetInfoSize(LONG* out) override;
  HRESULT GetBitsSize(LONG* out) override;
  HRESULT GetFormat(IPixvertFormat** out) override;
  HRESULT CheckFormat4(IUnknown* object) override;
  HRESULT ConvertTo(DWORD pixelFormat, IPixvertImage** out, IFotrixProgress* progress) override;
  HRESULT GetPaletteSize(LONG* out) override;
  HRESULT OptimizePalette(LONG count) override;
  HRESULT GetImageBytes(LONG* out) override;
  HRESULT CopyAlphaFrom(IPixvertImage* other) override;
  HRESULT Convert(DWORD pixelFormat, IPixvertImage** out, IFotrixProgress* progress,
                  BITMAPINFOHEADER* callerHeader, void* callerBits, DWORD* callerSize) override;
  HRESULT ConvertSimple(DWORD pixelFormat, IPixvertImage** out,
                        IFotrixProgress* progress) override;
  HRESULT Clone(IPixvertImage** out) override;
  HRESULT GetSource(IUnknown** out) override;
  HRESULT SetSource(IUnknown* source) override;
  HRESULT AttachEx(BITMAPINFOHEADER* header, DWORD pixelFormat, void* bits, DWORD sizeImage,
                   BOOL initHeader) override;
  HRESULT CreateConversion(SNorvBitMap* source, DWORD pixelFormat, LayoutDescriber* describer,
                           ConverterNode** chain) override;
  HRESULT GetConversionResult(ConverterNode* chain, RGBQUAD** palette) override;
  HRESULT CopyToClipboard() override;
  HRESULT PasteFromClipboard() override;
  HRESULT QueryClipboard(LONG* out) override;
  HRESULT SetFrameInfo(const PixvertOptions* options) override;
  HRESULT SetProperty(DWORD id, const ULARGE_INTEGER* value) override;
  HRESULT GetProperty(DWORD id, ULARGE_INTEGER* value) override;

 private:
  // The record with what it points at.
  struct Pixels {
    SNorvBitMap record{};
    bool owned = false;  // the header and bits were allocated here and are freed here
    bool pagedBits = false;  // owned bits from the system's pages (VirtualAlloc), not the heap

    Pixels() = default;
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    ~Pixels();
  };
  void install(std::unique_ptr<Pixels> pixels);
  const BITMAPINFOHEADER* header() const;

  std::unique_ptr<Pixels> pixels_;
  IUnknown* source_ = nullptr;
  PixvertOptions options_{};
  std::unique_ptr<ImagePropertyList> properties_;
};

// A new, empty picture object (one reference, held by the caller).
HRESULT NewPixImage(IPixvertImage** out);

// The one rule of a caller's buffer, for conversions and loads alike: S_OK when *callerSize
// holds the bits of a width x height picture of `code`; else the size needed goes into
// *callerSize and the answer is PIXVERT_E_BUFFER_TOO_SMALL, whether or not a buffer was passed
// (a size of 0 asks only for the size). E_FAIL for a picture whose size cannot be given.
HRESULT check_caller_size(DWORD code, LONG width, LONG height, DWORD* callerSize);

}  // namespace pixvert
