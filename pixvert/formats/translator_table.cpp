// The translators of the library, one row each (name, class id, registration row, creator).
// Each translator lives in formats/<format>/ and adds one line here.
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/avi/avi_format.h"
#include "pixvert/formats/bmp/bmp_format.h"
#include "pixvert/formats/clip/clip_format.h"
#include "pixvert/formats/eim/eim_format.h"
#include "pixvert/formats/framestore/framestore_format.h"
#include "pixvert/formats/iff/iff_format.h"
#include "pixvert/formats/jpeg/jpeg_format.h"
#include "pixvert/formats/metafile/metafile_format.h"
#include "pixvert/formats/pcx/pcx_format.h"
#include "pixvert/formats/pict/pict_format.h"
#include "pixvert/formats/pictor/pictor_format.h"
#include "pixvert/formats/png/png_format.h"
#include "pixvert/formats/psd/psd_format.h"
#include "pixvert/formats/quicktime/quicktime_format.h"
#include "pixvert/formats/sgi/sgi_format.h"
#include "pixvert/formats/softimage/softimage_format.h"
#include "pixvert/formats/sunras/sunras_format.h"
#include "pixvert/formats/targa/targa_format.h"
#include "pixvert/formats/tiff/tiff_format.h"
#include "pixvert/formats/wpg/wpg_format.h"

namespace pixvert {

// The span points into storage that lives until the program ends, so callers may keep it and the
// address of a row, as register_translator_row does when it passes on &row.registration.
std::span<const TranslatorRow> translator_table() {
  // Being local to the function, the array is filled on the first call and not while the program's
  // globals are set up, so the row functions in other files do not depend on the order in which
  // those files are initialised. Later calls reuse the same rows, and the language guards the
  // first call against concurrent callers.
  static const TranslatorRow rows[] = {
      bmp_translator_row(),
      JpegFormat::row(),
      PngFormat::row(),
      tiff_translator_row(),
      pcx_translator_row(),
      sun_raster_translator_row(),
      sgi_translator_row(),
      targa_translator_row(),
      iff_translator_row(),
      pictor_translator_row(),
      electric_image_translator_row(),
      softimage_translator_row(),
      wpg_translator_row(),
      psd_translator_row(),
      pict_translator_row(),
      frame_store_translator_row(),
      metafile_translator_row(),
      quicktime_translator_row(),
      avi_translator_row(),
      clip_translator_row(),
  };
  // The span takes its length from the array, so a new row needs no count changed.
  return rows;
}

}  // namespace pixvert
