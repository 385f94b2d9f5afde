// The effect compiler's description reader over arbitrary text: it answers a description or
// throws its error, and a description it answers stays in the ranges the frame maker needs.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "transition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const fxmake::Description d = fxmake::ParseDescription(std::string(reinterpret_cast<const char*>(data), size));
    if (d.name.empty() || d.frames < 2 || d.frames > 240 || d.band < 1 || d.soft < 0 || d.colour > 0xFFFFFF)
      std::abort();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
