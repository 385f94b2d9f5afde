// The engine's own JPEG decoder on untrusted bytes: whatever it accepts must decode within the
// picture it allocates, and every refusal must give back what it took; the same when the decode
// makes the halving passes of a small frame's reduction while the rows come.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "pictures/halving_sink.h"
#include "pictures/jpeg_decoder.h"

namespace {

// Touches the whole picture so that a short allocation shows, and frees it.
void TouchAndFree(vireo::Picture24& picture) {
  volatile std::uint8_t sum = 0;
  for (int y = 0; y < picture.height; ++y) sum = sum + picture.bits[std::ptrdiff_t(y) * picture.stride + picture.width * 3 - 1];
  vireo::FreePicture(picture);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = vireo::JpegMemoryInput({data, size});
  vireo::Picture24 picture;
  if (vireo::DecodeJpeg(*input, picture)) TouchAndFree(picture);

  // A crop of the picture's lower right part reduced to a quarter of its size or less, its final
  // pass made as the rows come.
  vireo::HalvingSink sink([](int width, int height) -> std::optional<vireo::HalvingSink::Halving> {
    const vireo::IntRect crop{width / 3, height / 4, width, height};
    const vireo::PictureSize scaled{crop.width() / 5 + 1, crop.height() / 4 + 1};
    std::vector<vireo::PictureSize> passes =
        vireo::HalvingPasses(crop.width(), crop.height(), scaled.width, scaled.height);
    if (passes.empty()) return std::nullopt;
    return vireo::HalvingSink::Halving{crop, std::move(passes), scaled};
  });
  auto again = vireo::JpegMemoryInput({data, size});
  if (vireo::DecodeJpegRows(*again, sink)) {
    vireo::Picture24 halved = sink.Take();
    TouchAndFree(halved);
  }
  return 0;
}
