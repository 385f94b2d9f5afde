// The pixel translator: RGB to and from the studio-range Y'CbCr video rows, key merging,
// scaling, overlaying and field rebuilding. One table answers all five interface ids.
#pragma once

#include "pixvert/ids.h"
#include "pixvert/image.h"
#include "pixvert/options.h"
#include "win/unknown.h"

struct IPixvertTranslator : IUnknown {
  // Copies one byte per pixel of `key` into the alpha bytes of the 32-bit `picture`.
  virtual HRESULT MergeAlpha(IPixvertImage* picture, IPixvertImage* key) = 0;
  // `count` RGB pixels (3 bytes, or 4 with a key) to 4:2:2 pairs Cb, Y0, [K0], Cr, Y1, [K1].
  virtual void RgbToYuv422(BYTE* destination, BOOL destinationKey, const BYTE* source,
                           BOOL sourceKey, LONG count) = 0;
  // `count` pixels of 4:2:2 pairs back to blue, green, red (and a key byte when asked).
  virtual void ConvertVideo(BYTE* destination, BOOL destinationKey, const BYTE* source,
                            BOOL sourceKey, LONG count) = 0;
  // `count` 4-byte pixels (blue, green, red, x) to 4-byte pixels (Y, Cb, Cr, 0).
  virtual void RgbToYuv(const BYTE* source, BYTE* destination, LONG count) = 0;
  virtual HRESULT ConvertMode3(IPixvertImage* picture, IPixvertImage** result, LONG width,
                               LONG height) = 0;
  // Rebuilds the other field of an interlaced Y'CbCr picture from the kept one.
  virtual HRESULT ConvertByFormat(IPixvertImage* picture, IPixvertImage** result,
                                  LONG whichField) = 0;
  virtual HRESULT ConvertEx(IPixvertImage* picture, IPixvertImage** result, LONG width,
                            LONG height, LONG flags) = 0;
  virtual HRESULT SetColours(const PixvertOptions* options) = 0;
  // Flags: bit 0 fits the picture inside the new size over black, bit 1 resamples smoothly.
  virtual HRESULT Scale(IPixvertImage2* picture, IPixvertImage** result, LONG width,
                        LONG height, LONG flags) = 0;
  // Copies every non-black pixel of `source` onto `destination` where the two overlap.
  virtual HRESULT Compare(IPixvertImage* destination, IPixvertImage* source) = 0;
};
using IPixvertTranslator2 = IPixvertTranslator;
using IPixvertTranslator3 = IPixvertTranslator;
using IPixvertTranslator4 = IPixvertTranslator;
using IPixvertTranslator5 = IPixvertTranslator;

namespace pixvert {
// Scale flags.
inline constexpr LONG kScaleFit = 0x1;
inline constexpr LONG kScaleSmooth = 0x2;
}  // namespace pixvert
