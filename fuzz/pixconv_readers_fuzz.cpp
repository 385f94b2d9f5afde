// What pixconv reads of a file itself, over arbitrary bytes: the look at a refused file's TIFF
// directory or JPEG markers, and a photo's EXIF orientation. Both stay inside the bytes; the
// first names a feature only for the kinds it knows, the second answers 1 to 8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pixconv_orientation.h"
#include "pixconv_refusal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string feature = pixconv::unsupported_feature({data, size});
  if (!feature.empty() && feature.find("TIFF") == std::string::npos && feature.find("JPEG") == std::string::npos)
    std::abort();
  const int orientation = pixconv::jpeg_orientation({data, size});
  if (orientation < 1 || orientation > 8) std::abort();
  return 0;
}
