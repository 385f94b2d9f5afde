#include "user/png_library.h"

#include "norv/system_library.h"

namespace norv::desktop {

const PngCalls* png_calls() {
  // Never destroyed: a thread may still read a picture while the process ends.
  static const auto& loaded = *new LoadedCalls<PngCalls>(
      NORV_PNG_LIBRARY_NAME, "no PNG file can be read", [](SystemLibrary& library, PngCalls& calls) {
        return library.resolve(calls.image_begin_read_from_file, "png_image_begin_read_from_file") &&
               library.resolve(calls.image_finish_read, "png_image_finish_read") &&
               library.resolve(calls.image_free, "png_image_free");
      });
  return loaded.calls();
}

const DeflateCalls* deflate_calls() {
  // Never destroyed: the threads that write captured frames keep a compressor each until they end.
  static const auto& loaded = *new LoadedCalls<DeflateCalls>(
      NORV_DEFLATE_LIBRARY_NAME, "no PNG file can be written", [](SystemLibrary& library, DeflateCalls& calls) {
        return library.resolve(calls.alloc_compressor, "libdeflate_alloc_compressor") &&
               library.resolve(calls.free_compressor, "libdeflate_free_compressor") &&
               library.resolve(calls.zlib_compress_bound, "libdeflate_zlib_compress_bound") &&
               library.resolve(calls.zlib_compress, "libdeflate_zlib_compress") &&
               library.resolve(calls.crc32, "libdeflate_crc32");
      });
  return loaded.calls();
}

}  // namespace norv::desktop
