/*
 * Turns the tags of a TIFF directory into a small layout record, and from that record chooses how
 * the pixels are placed and which picture format results. The layout has to be read successfully
 * first, since the later steps decide from its fields. Layouts the strip code can handle are
 * recognised by arithmetic alone; the others are put to libtiff, and its answer decides between
 * the RGBA reader and refusal.
 */
#include "pixvert/formats/tiff/tiff_layout.h"

#include <algorithm>

#include "pixvert/pixel_format.h"
#include "pixvert/formats/tiff/tiff_library.h"

namespace pixvert {

bool read_tiff_layout(TIFF* tiff, TiffLayout* layout) {
  *layout = TiffLayout{};
  // GetField leaves its argument alone when a tag is absent, so a missing size stays at the zero
  // set above and is refused below.
  tiff_calls().GetField(tiff, TIFFTAG_IMAGEWIDTH, &layout->width);
  tiff_calls().GetField(tiff, TIFFTAG_IMAGELENGTH, &layout->length);
  tiff_calls().GetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout->bitsPerSample);
  tiff_calls().GetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout->samplesTag);
  tiff_calls().GetField(tiff, TIFFTAG_PHOTOMETRIC, &layout->photometric);
  tiff_calls().GetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &layout->compression);
  tiff_calls().GetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout->planar);
  std::uint32_t rowsPerStrip = 0;
  tiff_calls().GetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  if (layout->width == 0 || layout->length == 0) return false;
  // A zero length has to be refused before this, as clamp needs a lower bound no greater than the
  // upper.
  layout->rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, layout->length);
  layout->scanline = tiff_calls().ScanlineSize64(tiff);
  if (layout->scanline == 0) return false;
  // A 300-byte row of 100 pixels gives 3 samples; a 13-byte bilevel row of 100 pixels gives 0,
  // raised to 1.
  layout->samples = static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(layout->scanline / layout->width, 1, 0xFFFF));
  layout->bits = layout->bitsPerSample;
  if (layout->bits == 0)
    layout->bits = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(layout->scanline * 8 / layout->width / layout->samples, 0xFFFF));
  return true;
}

std::uint32_t tiff_format_for_bits(std::uint32_t totalBits) {
  if (totalBits >= 1 && totalBits <= 4) return PF_PAL4;
  if (totalBits == 8) return PF_PAL8;
  if (totalBits == 15 || totalBits == 16) return PF_RGB555;
  if (totalBits == 32) return PF_RGBA32;
  return PF_RGB24;
}

namespace {

// The strip path for files whose rows it reads exactly, or none.
bool strip_placement(const TiffLayout& l, TiffPlacement* placement) {
  if (l.photometric > PHOTOMETRIC_PALETTE) return false;
  if (l.samplesTag > 1 && l.planar != PLANARCONFIG_CONTIG) return false;
  const std::uint64_t width = l.width;
  if (l.photometric == PHOTOMETRIC_RGB) {
    if (l.bitsPerSample != 8 || (l.samplesTag != 3 && l.samplesTag != 4)) return false;
    // place_row reads samplesTag bytes for each pixel, so a shorter scanline would take it past
    // the row.
    if (l.scanline < width * l.samplesTag) return false;
    *placement = TiffPlacement::Rgb;
    return true;
  }
  if (l.samplesTag != 1) return false;
  switch (l.bitsPerSample) {
    case 1:
      *placement = TiffPlacement::Bilevel;
      return l.scanline >= (width + 7) / 8;
    case 2:
      *placement = TiffPlacement::TwoBit;
      return l.scanline >= (width + 3) / 4;
    case 4:
      *placement = TiffPlacement::CopyRows;
      return l.scanline >= (width + 1) / 2;
    case 8:
      *placement = TiffPlacement::CopyRows;
      return l.scanline >= width;
    default:
      return false;
  }
}

}  // namespace

TiffPlacement tiff_placement(TIFF* tiff, const TiffLayout& layout) {
  TiffPlacement placement = TiffPlacement::Refused;
  // A failed attempt may already have written a placement, so the answer below does not use that
  // variable.
  if (strip_placement(layout, &placement)) return placement;
  // libtiff writes its reason for a refusal here and expects 1024 bytes of room.
  char message[1024] = {};
  return tiff_calls().RGBAImageOK(tiff, message) != 0 ? TiffPlacement::RgbaReader : TiffPlacement::Refused;
}

std::uint32_t tiff_produced_format(const TiffLayout& layout, TiffPlacement placement) {
  switch (placement) {
    case TiffPlacement::Bilevel:
    case TiffPlacement::TwoBit:
    case TiffPlacement::CopyRows:
    case TiffPlacement::Rgb:
      return tiff_format_for_bits(layout.total_bits());
    case TiffPlacement::RgbaReader:
      return PF_RGBA32;
    case TiffPlacement::Refused:
      break;
  }
  return 0;
}

}  // namespace pixvert
