// The metafile loader and record player over arbitrary bytes: the bytes are loaded as a
// metafile and, when they pass, played into a 32-bit DIB section twice: as recorded, and
// scaled through an anisotropic mapping the way picture loaders play metafiles.
#include <cstddef>
#include <cstdint>

#include "metafile_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(size), data);
  if (!metafile) return 0;
  {
    MetafileCanvas canvas;
    PlayMetaFile(canvas.dc, metafile);
    canvas.scale_from_inches();
    PlayMetaFile(canvas.dc, metafile);
  }
  std::uint32_t buffer[64];
  GetMetaFileBitsEx(metafile, sizeof buffer, buffer);
  DeleteMetaFile(metafile);
  return 0;
}
