// The picture object: a bitmap header with room for a palette, a pixel-format code and the
// pixel bits, handed to clients as an SNorvBitMap record.
#pragma once

#include <cstdint>

#include "pixvert/ids.h"
#include "pixvert/options.h"
#include "pixvert/pixel_format.h"
#include "pixvert/results.h"
#include "win/bitmap.h"
#include "win/unknown.h"

struct IPixvertFormat;

// The picture's bitmap. The header is followed by 256 palette entries for the codes with a
// palette (0x1, 0x4000, 0x10000). Kept in memory only; it holds pointers.
struct SNorvBitMap {
  BITMAPINFOHEADER* header;
  DWORD pixelFormat;
  void* bits;
};

// {rows done, rows in all, pass index, pass count}
struct ProgressInfo {
  std::int32_t rowsDone;
  std::int32_t rowsTotal;
  std::int32_t pass;
  std::int32_t passCount;
};
static_assert(sizeof(ProgressInfo) == 16);

// The progress sink a client may pass to loads, saves and conversions. A result other than
// S_OK from UpdateProgress stops the work.
struct IFotrixProgress : IUnknown {
  virtual HRESULT BeginProgress() = 0;
  virtual HRESULT EndProgress() = 0;
  virtual HRESULT SetProgressState(LONG state) = 0;
  virtual HRESULT UpdateProgress(ProgressInfo* info) = 0;
};

namespace pixvert {
class ConverterNode;    // a node of a conversion chain
class LayoutDescriber;  // reports the layout a chain converts into
}  // namespace pixvert

// Property ids of the picture's small store.
inline constexpr DWORD PROP_SOURCE_SIZE = 129;

// One table answers IPixvertImage and IPixvertImage2.
struct IPixvertImage : IUnknown {
  virtual HRESULT Create(LONG width, LONG height, DWORD pixelFormat) = 0;
  virtual HRESULT Attach(BITMAPINFOHEADER* header, DWORD pixelFormat, void* bits) = 0;
  virtual HRESULT Duplicate(IPixvertImage** out) = 0;
  virtual HRESULT Reserved6(LONG a, LONG b, LONG c) = 0;
  virtual HRESULT Reserved7(LONG a, LONG b, LONG c) = 0;
  virtual HRESULT GetSNorvBitMap(SNorvBitMap** out) = 0;
  virtual HRESULT GetInfoSize(LONG* out) = 0;
  virtual HRESULT GetBitsSize(LONG* out) = 0;
  virtual HRESULT GetFormat(IPixvertFormat** out) = 0;
  virtual HRESULT CheckFormat4(IUnknown* object) = 0;
  virtual HRESULT ConvertTo(DWORD pixelFormat, IPixvertImage** out, IFotrixProgress* progress) = 0;
  virtual HRESULT GetPaletteSize(LONG* out) = 0;
  virtual HRESULT OptimizePalette(LONG count) = 0;
  virtual HRESULT GetImageBytes(LONG* out) = 0;
  virtual HRESULT CopyAlphaFrom(IPixvertImage* other) = 0;
  virtual HRESULT Convert(DWORD pixelFormat, IPixvertImage** out, IFotrixProgress* progress,
                          BITMAPINFOHEADER* callerHeader, void* callerBits,
                          DWORD* callerSize) = 0;
  virtual HRESULT ConvertSimple(DWORD pixelFormat, IPixvertImage** out,
                                IFotrixProgress* progress) = 0;
  virtual HRESULT Clone(IPixvertImage** out) = 0;
  virtual HRESULT GetSource(IUnknown** out) = 0;
  virtual HRESULT SetSource(IUnknown* source) = 0;
  virtual HRESULT AttachEx(BITMAPINFOHEADER* header, DWORD pixelFormat, void* bits,
                           DWORD sizeImage, BOOL initHeader) = 0;
  virtual HRESULT CreateConversion(SNorvBitMap* source, DWORD pixelFormat,
                                   pixvert::LayoutDescriber* describer,
                                   pixvert::ConverterNode** chain) = 0;
  virtual HRESULT GetConversionResult(pixvert::ConverterNode* chain, RGBQUAD** palette) = 0;
  virtual HRESULT CopyToClipboard() = 0;
  virtual HRESULT PasteFromClipboard() = 0;
  virtual HRESULT QueryClipboard(LONG* out) = 0;
  virtual HRESULT SetFrameInfo(const PixvertOptions* options) = 0;
  virtual HRESULT SetProperty(DWORD id, const ULARGE_INTEGER* value) = 0;
  virtual HRESULT GetProperty(DWORD id, ULARGE_INTEGER* value) = 0;
};
using IPixvertImage2 = IPixvertImage;
