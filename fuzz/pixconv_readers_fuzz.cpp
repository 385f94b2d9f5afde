// What pixconv reads of a file itself, over arbitrary bytes: the look at a refused file's TIFF
// directory or JPEG markers stays inside the bytes and names a feature only for the kinds it
// knows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pixconv_refusal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string feature = pixconv::unsupported_feature({data, size});
  if (!feature.empty() && feature.find("TIFF") == std::string::npos && feature.find("JPEG") == std::string::npos)
    std::abort();
  return 0;
}
