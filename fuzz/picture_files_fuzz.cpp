// The test tools' BMP and PNM readers over arbitrary bytes: the fixtures and tool outputs the
// tests read back may be cut short or damaged by the fault a test is looking for.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "norv/picture_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto picture = norv::test::read_bmp(bytes))
    if (picture->pixels.size() != std::size_t(picture->width) * std::size_t(picture->height)) __builtin_trap();
  if (const auto picture = norv::test::read_pnm(bytes))
    if (picture->pixels.size() != std::size_t(picture->width) * std::size_t(picture->height)) __builtin_trap();
  return 0;
}
