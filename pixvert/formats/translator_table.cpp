// The translators of the library, one row each (name, class id, registration row, creator).
// Each translator lives in formats/<format>/ and adds one line here.
#include "core/formats/translator_table.h"
#include "formats/bmp/bmp_format.h"
#include "formats/jpeg/jpeg_format.h"
#include "formats/png/png_format.h"
#include "formats/tiff/tiff_format.h"

namespace pixvert {

std::span<const TranslatorRow> translator_table() {
  static const TranslatorRow rows[] = {
      bmp_translator_row(),
      JpegFormat::row(),
      PngFormat::row(),
      tiff_translator_row(),
  };
  return rows;
}

}  // namespace pixvert
