// libpng and libdeflate, loaded when a picture is first read or written as PNG rather than with
// the layer: most programs never do, and they would map and relocate both (and zlib) at every
// start. Their headers give the types and macros; the calls come from here.
#pragma once

#include <libdeflate.h>
#include <png.h>

namespace norv::desktop {

// The calls of libpng's simplified reading.
struct PngCalls {
  decltype(&::png_image_begin_read_from_file) image_begin_read_from_file;
  decltype(&::png_image_finish_read) image_finish_read;
  decltype(&::png_image_free) image_free;
};

// The calls a PNG file is compressed and its chunks summed with.
struct DeflateCalls {
  decltype(&::libdeflate_alloc_compressor) alloc_compressor;
  decltype(&::libdeflate_free_compressor) free_compressor;
  decltype(&::libdeflate_zlib_compress_bound) zlib_compress_bound;
  decltype(&::libdeflate_zlib_compress) zlib_compress;
  decltype(&::libdeflate_crc32) crc32;
};

// Each library, loaded on the first call and kept for the rest of the process; null when it
// cannot be loaded or lacks a call, which is said on stderr once.
const PngCalls* png_calls();
const DeflateCalls* deflate_calls();

}  // namespace norv::desktop
