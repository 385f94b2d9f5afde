// The metafile translator over arbitrary bytes: the probe's header reader, the header report,
// loads in 24-bit (drawing the records) and a save of what loaded, all through memory streams.
#include <cstddef>
#include <cstdint>

#include "pixvert/formats/metafile/metafile_format.h"
#include "translator_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::translator_round_trip(data, size, pixvert::MetafileFormat::CreateObject, "wmf");
}
