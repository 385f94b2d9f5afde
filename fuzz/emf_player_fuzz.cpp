// The enhanced metafile loader and record player over arbitrary bytes: the bytes are loaded
// and, when they pass, played into a 32-bit DIB section twice: into its whole area, and
// mirrored into a small rectangle through a mapping the caller set, as picture loaders do.
#include <cstddef>
#include <cstdint>

#include "metafile_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(size), data);
  if (!metafile) return 0;
  {
    MetafileCanvas canvas;
    RECT whole{0, 0, 64, 64};
    PlayEnhMetaFile(canvas.dc, metafile, &whole);
    canvas.scale_from_inches();
    RECT mirrored{1440, 0, 0, 720};
    PlayEnhMetaFile(canvas.dc, metafile, &mirrored);
  }
  ENHMETAHEADER head;
  GetEnhMetaFileHeader(metafile, sizeof head, &head);
  std::uint8_t buffer[256];
  GetEnhMetaFileBits(metafile, sizeof buffer, buffer);
  DeleteEnhMetaFile(metafile);
  return 0;
}
