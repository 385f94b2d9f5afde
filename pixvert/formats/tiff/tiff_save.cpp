// Saving a picture as TIFF: palette pictures with their colour map, others as RGB, 24 rows to
// a strip, top row first.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/formats/tiff/tiff_client.h"
#include "pixvert/formats/tiff/tiff_library.h"
#include "pixvert/formats/tiff/tiff_format.h"
#include "pixvert/core/progress_scope.h"

namespace pixvert {
namespace {

constexpr std::uint32_t kRowsPerStrip = 24;

// The format a chosen save depth writes, or 0 when no depth was chosen.
DWORD format_for_depth(LONG depth) {
  switch (depth) {
    case kDepth16M: return PF_RGB24;
    case kDepth256Colours: return PF_PAL8;
    case kDepth16Colours: return PF_PAL4;
    default: return 0;
  }
}

// The format the picture is written in: the chosen depth, else the picture's own where TIFF
// holds it (palette pictures as they are, 32-bit pictures with their alpha), else 24-bit.
DWORD format_to_write(LONG depth, DWORD own, WORD ownBits) {
  if (const DWORD chosen = format_for_depth(depth); chosen != 0) return chosen;
  if (own == PF_RGBA32) return PF_RGBA32;
  return ownBits > 8 ? PF_RGB24 : own;
}

bool write_palette_tags(TIFF* tiff, const SNorvBitMap& bitmap) {
  const std::uint32_t entries = 1u << bitmap.header->biBitCount;
  const auto* palette = reinterpret_cast<const RGBQUAD*>(bitmap.header + 1);
  std::vector<std::uint16_t> red(entries), green(entries), blue(entries);
  // 255 becomes 65535, full intensity in a colour map, so that every reader (this
  // translator's among them) gets the byte back exactly.
  for (std::uint32_t k = 0; k < entries; ++k) {
    red[k] = static_cast<std::uint16_t>(palette[k].rgbRed * 257);
    green[k] = static_cast<std::uint16_t>(palette[k].rgbGreen * 257);
    blue[k] = static_cast<std::uint16_t>(palette[k].rgbBlue * 257);
  }
  return tiff_calls().SetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data()) != 0;
}

}  // namespace

HRESULT TiffFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  std::lock_guard lock(tiff_codec_lock());
  clear_refusal();
  return save(name, image, save_progress_sink(progress));
}

HRESULT TiffFormat::save(const char* name, IPixvertImage2* image, IFotrixProgress* progress) {
  ProgressScope scope(progress);
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;

  // Convert before the file is opened, so a refused conversion leaves no file behind.
  const DWORD format = format_to_write(saveDepth_, source->pixelFormat, source->header->biBitCount);
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  if (const HRESULT hr = picture_in_format(image, format, progress, &picture, &bitmap); FAILED(hr)) return hr;
  const BITMAPINFOHEADER& header = *bitmap->header;
  const LONG width = header.biWidth;
  const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  if (width <= 0 || height <= 0) return E_INVALIDARG;

  TiffHandle tiff(stream_, name, "wu");
  if (!tiff) return E_FAIL;
  if (progress != nullptr) {
    progress_ = ProgressInfo{0, height, 0, 1};
    progress->SetProgressState(1);
  }
  TIFF* t = tiff.get();
  const bool palette = header.biBitCount <= 8;
  const bool alpha = bitmap->pixelFormat == PF_RGBA32;
  // JPEG holds neither palette indices nor alpha; such pictures go PackBits-compressed this
  // once, and the chosen compression stays for the next save.
  const std::uint16_t compression =
      saveCompression_ == kTiffJpeg && (palette || alpha) ? kTiffPackBits : saveCompression_;
  const std::uint16_t samples = palette ? 1 : alpha ? 4 : 3;
  bool tagged = tiff_calls().SetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width)) &&
                tiff_calls().SetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height)) &&
                tiff_calls().SetField(t, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip) &&
                tiff_calls().SetField(t, TIFFTAG_SAMPLESPERPIXEL, samples) &&
                tiff_calls().SetField(t, TIFFTAG_BITSPERSAMPLE, palette ? header.biBitCount : 8) &&
                tiff_calls().SetField(t, TIFFTAG_PHOTOMETRIC, palette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
  if (tagged && palette) tagged = write_palette_tags(t, *bitmap);
  if (tagged && alpha) {
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    tagged = tiff_calls().SetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra) != 0;
  }
  tagged = tagged && tiff_calls().SetField(t, TIFFTAG_COMPRESSION, compression) &&
           tiff_calls().SetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (tagged && compression == kTiffJpeg)
    tagged = tiff_calls().SetField(t, TIFFTAG_JPEGQUALITY, static_cast<int>(jpegQuality_)) != 0;
  if (!tagged) return E_FAIL;

  const std::size_t stride = GetImageBytesForFormat(bitmap->pixelFormat, width);
  const std::size_t rowBytes = palette ? stride : std::size_t(width) * samples;
  std::unique_ptr<BYTE[]> row(new (std::nothrow) BYTE[rowBytes]);
  if (row == nullptr) return E_OUTOFMEMORY;
  const auto* bits = static_cast<const BYTE*>(bitmap->bits);
  for (LONG i = 0; i < height; ++i) {
    // Bottom-up pictures hold their top row last.
    const BYTE* in = bits + std::size_t(header.biHeight < 0 ? i : height - 1 - i) * stride;
    if (palette) {
      std::memcpy(row.get(), in, rowBytes);
    } else {
      BYTE* out = row.get();
      for (LONG x = 0; x < width; ++x, in += samples, out += samples) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        if (alpha) out[3] = in[3];
      }
    }
    if (tiff_calls().WriteScanline(t, row.get(), static_cast<std::uint32_t>(i), 0) < 0) return E_FAIL;
    if (progress != nullptr) {
      progress_.rowsDone = i;
      if (progress->UpdateProgress(&progress_) != S_OK) return E_ABORT;
    }
  }
  return tiff.commit();
}

}  // namespace pixvert
