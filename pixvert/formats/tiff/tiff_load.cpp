// Loading a TIFF file into a picture: strip by strip for the layouts the translator places
// itself, through libtiff's RGBA reader for everything else.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/formats/tiff/tiff_client.h"
#include "pixvert/formats/tiff/tiff_library.h"
#include "pixvert/formats/tiff/tiff_format.h"
#include "pixvert/formats/tiff/tiff_layout.h"
#include "pixvert/core/progress_scope.h"

namespace pixvert {
namespace {

// Deflate packs at most about 1,032 decoded bytes into one stored byte.
constexpr std::uint64_t kBestTiffRatio = 1100;

bool is_palette_format(DWORD format) { return format == PF_PAL8 || format == PF_PAL4; }

// The file's palette in the picture's colour table: grey ramps for the grey photometrics, the
// colour map for palette files (scaled down when it holds 16-bit values, taken as it is when
// every value fits a byte; decided for each file).
bool fill_palette(TIFF* tiff, const TiffLayout& layout, RGBQUAD* palette) {
  // Capped so that no more than 256 entries are written, the most an 8-bit index can address.
  const std::uint32_t bits = std::min<std::uint32_t>(layout.bits, 8);
  const std::uint32_t entries = 1u << bits;
  const bool whiteIsZero = layout.photometric == PHOTOMETRIC_MINISWHITE;
  if (layout.photometric == PHOTOMETRIC_MINISWHITE || layout.photometric == PHOTOMETRIC_MINISBLACK) {
    if (bits == 1) {
      const RGBQUAD black{0, 0, 0, 0}, white{255, 255, 255, 255};
      palette[0] = whiteIsZero ? white : black;
      palette[1] = whiteIsZero ? black : white;
      return true;
    }
    for (std::uint32_t k = 0; k < entries; ++k) {
      // Spreads the indices evenly from 0 to 255: with 16 entries, index 5 gives 5 * 255 / 15 =
      // 85, or 170 when white is zero.
      auto level = static_cast<BYTE>(k * 255 / (entries - 1));
      if (whiteIsZero) level = static_cast<BYTE>(255 - level);
      palette[k] = RGBQUAD{level, level, level, 255};
    }
    return true;
  }
  if (layout.photometric != PHOTOMETRIC_PALETTE) return true;
  std::uint16_t* red = nullptr;
  std::uint16_t* green = nullptr;
  std::uint16_t* blue = nullptr;
  // The three arrays belong to libtiff and last as long as the directory, so they are read here
  // and not freed.
  if (tiff_calls().GetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) == 0) return false;
  bool wide = false;
  // The whole map is judged before any entry is converted, so a small value in a 16-bit map is
  // scaled like its neighbours.
  for (std::uint32_t k = 0; k < entries; ++k) wide = wide || red[k] > 255 || green[k] > 255 || blue[k] > 255;
  for (std::uint32_t k = 0; k < entries; ++k) {
    const auto scale = [wide](std::uint16_t v) {
      return static_cast<BYTE>(wide ? v * 255u / 65535u : v);
    };
    palette[k] = RGBQUAD{scale(blue[k]), scale(green[k]), scale(red[k]), 255};
  }
  return true;
}

// One decoded row into one memory row of the picture.
void place_row(TiffPlacement placement, const TiffLayout& layout, const BYTE* in, BYTE* out,
               std::size_t outBytes) {
  const std::uint32_t width = layout.width;
  switch (placement) {
    case TiffPlacement::Bilevel:
    case TiffPlacement::TwoBit: {
      const std::uint32_t bits = placement == TiffPlacement::Bilevel ? 1 : 2;
      const std::uint32_t perByte = 8 / bits;
      const BYTE mask = static_cast<BYTE>((1u << bits) - 1);
      // Pixels are ORed in below, so their bytes must start at zero; 5 pixels occupy 3 bytes.
      std::memset(out, 0, (width + 1) / 2);
      for (std::uint32_t x = 0; x < width; ++x) {
        // The leftmost pixel sits in the highest bits: for bilevel rows the shift runs from 7 down
        // to 0, for two-bit rows it goes 6, 4, 2, 0.
        const std::uint32_t shift = 8 - bits * (x % perByte + 1);
        const BYTE index = (in[x / perByte] >> shift) & mask;
        // Even pixels take the upper half of a byte: bilevel input 0xA0 begins 1, 0, 1, 0 and
        // comes out as 0x10, 0x10.
        out[x / 2] |= static_cast<BYTE>(x % 2 == 0 ? index << 4 : index);
      }
      break;
    }
    case TiffPlacement::CopyRows:
      // The smaller length bounds the copy on both sides, since a memory row and a scanline can
      // differ in size.
      std::memcpy(out, in, std::min<std::uint64_t>(layout.scanline, outBytes));
      break;
    case TiffPlacement::Rgb: {
      // strip_placement admits only 3 or 4 samples for this case, so one step serves the input and
      // the output; a fourth sample is carried over unchanged.
      const std::uint32_t step = layout.samplesTag;
      for (std::uint32_t x = 0; x < width; ++x, in += step, out += step) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        if (step == 4) out[3] = in[3];
      }
      break;
    }
    case TiffPlacement::RgbaReader:
    case TiffPlacement::Refused:
      break;
  }
}

struct ProgressSink {
  IFotrixProgress* sink;
  ProgressInfo* record;
  // False when the client asks to stop.
  bool update(std::int32_t row) {
    if (sink == nullptr) return true;
    record->rowsDone = row;
    return sink->UpdateProgress(record) == S_OK;
  }
};

// Decodes strip after strip into one reused buffer, then has place_row put each row into the
// picture. A failure or a stop request ends it with E_FAIL.
HRESULT read_strips(TIFF* tiff, const TiffLayout& layout, TiffPlacement placement,
                    const SNorvBitMap& bitmap, ProgressSink progress) {
  const tmsize_t stripSize = tiff_calls().StripSize(tiff);
  if (stripSize <= 0) return E_FAIL;
  std::unique_ptr<BYTE[]> strip(new (std::nothrow) BYTE[static_cast<std::size_t>(stripSize)]);
  if (strip == nullptr) return E_FAIL;
  const std::size_t stride = GetImageBytesForFormat(bitmap.pixelFormat, bitmap.header->biWidth);
  auto* bits = static_cast<BYTE*>(bitmap.bits);
  // rowsPerStrip was clamped to at least 1, without which this loop would not advance.
  for (std::uint32_t row = 0; row < layout.length; row += layout.rowsPerStrip) {
    // The last strip may be short: 100 rows in strips of 32 give 32, 32, 32 and 4.
    const std::uint32_t rows = std::min(layout.rowsPerStrip, layout.length - row);
    const std::uint64_t bytes = std::uint64_t{rows} * layout.scanline;
    // The buffer holds stripSize bytes, so a strip whose rows add up to more is refused before
    // decoding.
    if (bytes > static_cast<std::uint64_t>(stripSize)) return E_FAIL;
    const tstrip_t index = tiff_calls().ComputeStrip(tiff, row, 0);
    if (tiff_calls().ReadEncodedStrip(tiff, index, strip.get(), static_cast<tmsize_t>(bytes)) !=
        static_cast<tmsize_t>(bytes))
      return E_FAIL;
    for (std::uint32_t r = 0; r < rows; ++r) {
      // The top of the picture is its last memory row.
      BYTE* out = bits + (layout.length - 1 - (row + r)) * stride;
      // Of 100 rows, file row 0 lands in memory row 99 and file row 32 in memory row 67.
      place_row(placement, layout, strip.get() + r * layout.scanline, out, stride);
    }
    if (!progress.update(static_cast<std::int32_t>(row))) return E_FAIL;
  }
  return S_OK;
}

// libtiff fills the memory from the bottom row up, red, green, blue, alpha in each pixel;
// the picture wants blue, green, red, alpha.
HRESULT read_rgba(TIFF* tiff, const TiffLayout& layout, const SNorvBitMap& bitmap) {
  // The reader writes width times length 32-bit pixels with no gap between rows, so the bitmap
  // must be in the 32-bit format; the final 1 makes it stop at the first decoding error.
  if (tiff_calls().ReadRGBAImage(tiff, layout.width, layout.length, static_cast<std::uint32_t*>(bitmap.bits),
                        1) == 0)
    return E_FAIL;
  auto* pixel = static_cast<BYTE*>(bitmap.bits);
  // Counted in 64 bits, as 65536 by 65536 would wrap to 0 in 32.
  const std::uint64_t count = std::uint64_t{layout.width} * layout.length;
  for (std::uint64_t i = 0; i < count; ++i, pixel += 4) std::swap(pixel[0], pixel[2]);
  return S_OK;
}

}  // namespace

// load() runs with the codec lock held. The lock is not recursive, so nothing in it may call Open
// or GetInfo, which take the same lock.
HRESULT TiffFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                             IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo,
                             void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *image = nullptr;
  ProgressScope scope(progress);
  std::lock_guard lock(tiff_codec_lock());
  return load(name, pixelFormat, image, progress, targetInfo, targetBits, targetSize, sizeGiven);
}

HRESULT TiffFormat::load(const char* name, DWORD pixelFormat, IPixvertImage2** result,
                         IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo,
                         void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  TiffHandle tiff(stream_, name, "ru");
  if (!tiff) return E_FAIL;
  TiffLayout layout;
  if (!read_tiff_layout(tiff.get(), &layout)) return refuse(E_FAIL, name, "no picture size");
  const TiffPlacement placement = tiff_placement(tiff.get(), layout);
  const DWORD produced = tiff_produced_format(layout, placement);
  if (placement == TiffPlacement::Refused)
    return refuse(E_FAIL, name, "%u bits in %u samples (photometric %u, planar %u) cannot be placed",
                  layout.bitsPerSample, layout.samplesTag, layout.photometric, layout.planar);
  LONG fileSize = 0;
  stream_->GetSize(&fileSize);
  // The dimensions come from the file, so they are checked before any picture memory is requested;
  // a negative file size counts as 0.
  if (!picture_size_acceptable(name, layout.width, layout.length, produced, pixelFormat) ||
      !declared_size_plausible(name, layout.scanline * layout.length,
                               static_cast<std::uint64_t>(std::max<LONG>(fileSize, 0)),
                               kBestTiffRatio))
    return E_FAIL;
  const auto width = static_cast<LONG>(layout.width);
  const auto length = static_cast<LONG>(layout.length);

  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  HRESULT hr = make_load_picture(request, produced, width, length, &picture);
  if (FAILED(hr)) return hr;

  if (progress != nullptr) {
    const LONG stages = pixelFormat == tiff_format_for_bits(layout.total_bits()) ? 1 : 2;
    progress_ = ProgressInfo{0, length, 0, stages};
    progress->SetProgressState(stages);
  }
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr) return E_FAIL;
  if (placement == TiffPlacement::RgbaReader) {
    // This path decodes in one call, so no row progress is reported during it and no stop request
    // is noticed.
    hr = read_rgba(tiff.get(), layout, *bitmap);
  } else {
    if (is_palette_format(produced) &&
        !fill_palette(tiff.get(), layout, reinterpret_cast<RGBQUAD*>(bitmap->header + 1)))
      return E_FAIL;
    hr = read_strips(tiff.get(), layout, placement, *bitmap, ProgressSink{progress, &progress_});
  }
  if (FAILED(hr)) return hr;

  ComPtr<IPixvertImage> loaded;
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  // The result is handed over only here; on the failing returns above the caller keeps the null
  // that ReadStep stored.
  return hand_out_loaded(loaded, fileSize, result);
}

}  // namespace pixvert
