// The JPEG translator: greyscale files load as 8-bit palette pictures with a grey ramp,
// colour files as 24-bit pictures, whole or at 1/2, 1/4 or 1/8 of their size; every picture
// saves as a three-component colour JPEG at the compression value's quality.
#pragma once

#include "pixvert/core/format_base/row_format.h"
#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/jpeg/jpeg_codec.h"

namespace pixvert {

inline constexpr CLSID CLSID_JpegFormat = class_id(0x0F);
inline constexpr DWORD kJpegFormatKey = 0xF1D46947u;

class JpegFormat final : public TranslatorBase, public IPixvertFormatRows {
 public:
  JpegFormat(IUnknown* outer, HRESULT* result);
  static ComUtilsObject* Create(IUnknown* outer, HRESULT* result);
  static const TranslatorRow& row();

  // Adds IPixvertFormatRows to the translator's interfaces.
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  // ---- IPixvertFormatRows: colour and greyscale files as 24-bit rows ----
  HRESULT LoadRows(const char* name, DWORD pixelFormat, IPixvertRowSink* sink) override;

  // ---- IPixvertFormat ----
  HRESULT Open(const char* name) override;
  HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  HRESULT SetLoadScale(LONG numerator, LONG denominator) override;
  HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) override;
  HRESULT CreateOptionList(IUnknown** list) override;
  HRESULT GetStoredSize(const char* name, DWORD* bytes) override;

  // ---- hooks ----
  HRESULT ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                   IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                   DWORD* targetSize, BOOL sizeGiven) override;

  // ---- IPixvertFormatInfo ----
  HRESULT SetDepth(LONG flag) override;
  HRESULT SetCompressionValue(WORD value) override;
  HRESULT GetCompressionValue(WORD* value) override;
  HRESULT CountChoices() override;

 private:
  // What a started decode makes: the format the file produces, its size at the load scale and
  // the progress stages of a whole load.
  struct StartedDecode {
    DWORD produced = 0;
    LONG width = 0;
    LONG height = 0;
    LONG stages = 1;
    bool grey = false;
  };
  // Reads the header, applies the translator's settings and starts the codec, refusing what the
  // whole load refuses; `bgrRows` has greyscale come out as blue, green, red rows too. `created`
  // says whether there is codec state to destroy.
  HRESULT start_decode(DWORD pixelFormat, bool bgrRows, IFotrixProgress* progress, bool& created,
                       StartedDecode& started);
  // The load and save proper, run with the lock held and the stream open.
  HRESULT decode_rows(IPixvertRowSink& sink);
  HRESULT decode(DWORD pixelFormat, IPixvertImage2** image, IFotrixProgress* progress,
                 BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven);
  HRESULT encode(IPixvertImage2* picture, IFotrixProgress* progress);

  // The codec objects live as long as the translator; every load, save and stored-size
  // query creates the codec state on them afresh and destroys it before it returns.
  jpeg_decompress_struct decompress_{};
  JpegErrorManager decompressErrors_;
  jpeg_compress_struct compress_{};
  JpegErrorManager compressErrors_;
  JpegStreamSource source_;
  JpegStreamDestination destination_;
};

}  // namespace pixvert
