// The picture-file translator over arbitrary bytes: probe, file information, loads in the file's own
// format and in 24-bit, and a save of what loaded, all through memory streams.
#include <cstddef>
#include <cstdint>

#include "pixvert/formats/pict/pict_format.h"
#include "translator_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::translator_round_trip(data, size, pixvert::PictFormat::CreateObject, "pct");
}
