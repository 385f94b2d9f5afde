// The engine's own JPEG decoder on untrusted bytes: whatever it accepts must decode within the
// picture it allocates, and every refusal must give back what it took.
#include <cstddef>
#include <cstdint>

#include "pictures/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = vireo::JpegMemoryInput({data, size});
  vireo::Picture24 picture;
  if (vireo::DecodeJpeg(*input, picture)) {
    // Touch the whole picture so that a short allocation shows.
    volatile std::uint8_t sum = 0;
    for (int y = 0; y < picture.height; ++y) sum = sum + picture.bits[std::ptrdiff_t(y) * picture.stride + picture.width * 3 - 1];
    vireo::FreePicture(picture);
  }
  return 0;
}
