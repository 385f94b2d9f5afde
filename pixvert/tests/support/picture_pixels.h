// Pictures as plain RGBA bytes, so that the library's loads and saves can be compared with
// what an outside decoder makes of the same file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pixvert/core/com_support.h"
#include "pixvert/image.h"

namespace pixvert::test {

// The picture's pixels from the top row down, four bytes (red, green, blue, alpha) each;
// palette pictures through their colour table, pictures without alpha with 255. Handles the
// palette, 5-5-5, 24-bit and 32-bit formats; empty for the others.
std::vector<std::uint8_t> picture_rgba(const SNorvBitMap& bitmap);

// ImageMagick's decode of `file` in the same form (extra arguments before the output);
// empty when the tool fails.
std::vector<std::uint8_t> magick_rgba(const std::string& file,
                                      const std::vector<std::string>& extra = {});

// Whether two RGBA pictures agree within `tolerance` on every byte; the failure names the
// first pixel that differs and how many bytes do.
testing::AssertionResult rgba_agree(const std::vector<std::uint8_t>& actual,
                                    const std::vector<std::uint8_t>& expected, int width,
                                    int tolerance);

// Loads `file` as `pixelFormat` with a translator of class `translator` of its own on each of
// `threads` threads at once, `rounds` times each; each thread's last picture in the form of
// picture_rgba, empty where a load failed.
std::vector<std::vector<std::uint8_t>> load_on_threads(REFCLSID translator, const std::string& file,
                                                       DWORD pixelFormat, int threads = 8, int rounds = 5);

// A new 32-bit picture whose samples, alpha included, differ from pixel to pixel.
ComPtr<IPixvertImage> alpha_pattern_picture(int width, int height);

// A binary PPM of `width` x `height` whose pixels follow a fixed pattern of many colours.
std::string pattern_ppm(int width, int height);
// A plain PBM of the same kind, black and white.
std::string pattern_pbm(int width, int height);

}  // namespace pixvert::test
