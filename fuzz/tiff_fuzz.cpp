// The TIFF translator over arbitrary bytes held in a memory stream.
#include "pixvert/formats/tiff/tiff_format.h"
#include "translator_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::translator_round_trip(data, size, pixvert::TiffFormat::CreateObject, "tif");
}
