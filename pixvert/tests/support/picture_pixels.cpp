/*
 * Brings the library's pictures and ImageMagick's output to one flat RGBA layout so that
 * rgba_agree can compare them byte by byte. picture_rgba undoes row order, palettes and blue-first
 * storage, and load_on_threads runs the same conversion after concurrent loads. In these results
 * an empty vector stands for failure or an unsupported format, not for an error code. The pattern
 * builders are deterministic, so the same size gives the same bytes.
 */
#include "picture_pixels.h"

#include <cstdlib>
#include <thread>

#include "pixvert/core/com_support.h"

#include "norv/test_support.h"
#include "pixvert/format.h"
#include "pixvert/pixel_format.h"
#include "win/com.h"

namespace pixvert::test {

// The rows are filled in memory order, without regard to which end of the picture the first one
// shows.
ComPtr<IPixvertImage> alpha_pattern_picture(int width, int height) {
  ComPtr<IPixvertImage> image;
  EXPECT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage, image.put_void()), S_OK);
  EXPECT_EQ(image->Create(width, height, PF_RGBA32), S_OK);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  auto* bits = static_cast<BYTE*>(bitmap->bits);
  const std::size_t pitch = GetImageBytesForFormat(PF_RGBA32, width);
  // Here x counts bytes, not pixels, so x % 4 == 3 is the alpha byte, shifted by 128. Sums wrap at
  // 256: x = 7, y = 1 gives 259 + 11 + 128 = 398, stored as 142.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 4; ++x)
      bits[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x)] =
          static_cast<BYTE>(37 * x + 11 * y + (x % 4 == 3 ? 128 : 0));
  return image;
}

std::vector<std::uint8_t> picture_rgba(const SNorvBitMap& bitmap) {
  std::vector<std::uint8_t> out;
  if (bitmap.header == nullptr || bitmap.bits == nullptr) return out;
  const int width = bitmap.header->biWidth;
  const int height = std::abs(bitmap.header->biHeight);
  // A positive biHeight means the bottom row is stored first; with height 3, output row 0 then
  // comes from stored row 2.
  const bool bottomUp = bitmap.header->biHeight > 0;
  const std::size_t stride = GetImageBytesForFormat(bitmap.pixelFormat, width);
  // The colour table starts right behind the header.
  const auto* palette = reinterpret_cast<const RGBQUAD*>(bitmap.header + 1);
  const auto* bits = static_cast<const std::uint8_t*>(bitmap.bits);
  out.reserve(std::size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bits + std::size_t(bottomUp ? height - 1 - y : y) * stride;
    for (int x = 0; x < width; ++x) {
      RGBQUAD c{};
      switch (bitmap.pixelFormat) {
        // Two pixels share a byte, the left one in the high half: 0x1F gives index 1, then 15. The
        // table's reserved byte is not alpha, hence the 255.
        case PF_PAL4: c = palette[(x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 15]; c.rgbReserved = 255; break;
        case PF_PAL8: c = palette[row[x]]; c.rgbReserved = 255; break;
        case PF_RGB24: c = RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 255}; break;
        case PF_RGBA32: c = RGBQUAD{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]}; break;
        // A little-endian word with blue in the low five bits. Repeating the top bits below fills
        // the whole range: 31 becomes 248 | 7 = 255, and 16 becomes 132.
        case PF_RGB555: {
          const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
          const auto wide = [](unsigned five) { return static_cast<BYTE>((five << 3) | (five >> 2)); };
          c = RGBQUAD{wide(v & 31), wide((v >> 5) & 31), wide((v >> 10) & 31), 255};
          break;
        }
        default: return {};
      }
      out.insert(out.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue, c.rgbReserved});
    }
  }
  return out;
}

// The extra arguments follow the input file, so they act on the decoded picture. The rgba output
// has no header, which leaves just the samples, one byte each.
std::vector<std::uint8_t> magick_rgba(const std::string& file, const std::vector<std::string>& extra) {
  std::vector<std::string> argv{"convert", file};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.insert(argv.end(), {"-depth", "8", "rgba:-"});
  std::string output;
  if (norv::test::run_tool(argv, &output) != 0) return {};
  return {output.begin(), output.end()};
}

testing::AssertionResult rgba_agree(const std::vector<std::uint8_t>& actual,
                                    const std::vector<std::uint8_t>& expected, int width,
                                    int tolerance) {
  // Equal sizes must be settled first, since the loop indexes both vectors by the length of one.
  if (actual.size() != expected.size())
    return testing::AssertionFailure() << "sizes differ: " << actual.size() << " bytes against "
                                       << expected.size();
  std::size_t first = actual.size(), count = 0;
  for (std::size_t i = 0; i < actual.size(); ++i)
    if (std::abs(int(actual[i]) - int(expected[i])) > tolerance) {
      if (count++ == 0) first = i;
    }
  if (count == 0) return testing::AssertionSuccess();
  // The width serves only to place the message: with width 10, byte 57 is pixel 14, at (4, 1),
  // channel 1.
  const std::size_t pixel = first / 4;
  return testing::AssertionFailure()
         << count << " bytes differ by more than " << tolerance << "; the first at pixel ("
         << pixel % width << ", " << pixel / width << ") channel " << first % 4 << ": "
         << int(actual[first]) << " against " << int(expected[first]);
}

std::vector<std::vector<std::uint8_t>> load_on_threads(REFCLSID translator, const std::string& file,
                                                       DWORD pixelFormat, int threads, int rounds) {
  // Sized before any thread starts, so the vector never reallocates and each thread writes its own
  // element without a lock.
  std::vector<std::vector<std::uint8_t>> results(static_cast<std::size_t>(threads));
  std::vector<std::thread> running;
  for (std::size_t i = 0; i < results.size(); ++i)
    running.emplace_back([&, i] {
      // COM is initialised per thread. The inner scope releases the translator and pictures before
      // CoUninitialize.
      CoInitialize(nullptr);
      {
        ComPtr<IPixvertFormat4> format;
        CoCreateInstance(translator, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertFormat4, format.put_void());
        for (int round = 0; round < rounds && format; ++round) {
          ComPtr<IPixvertImage> image;
          SNorvBitMap* bitmap = nullptr;
          if (format->Load4(file.c_str(), pixelFormat, image.put(), nullptr) != S_OK ||
              image->GetSNorvBitMap(&bitmap) != S_OK || bitmap == nullptr) {
            // Drops the picture of an earlier round, so a late failure is not hidden by a former
            // success.
            results[i].clear();
            break;
          }
          results[i] = picture_rgba(*bitmap);
        }
      }
      CoUninitialize();
    });
  // The threads refer to this function's locals and parameters, so they must end before it
  // returns.
  for (std::thread& thread : running) thread.join();
  return results;
}

// Samples are appended as a character list, which keeps zero bytes. Pixel (1, 1) is 24, 38, 11.
std::string pattern_ppm(int width, int height) {
  std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      ppm += {static_cast<char>((x * 19 + y * 5) % 256), static_cast<char>((y * 37 + x) % 256),
              static_cast<char>((x * y * 11) % 256)};
  return ppm;
}

std::string pattern_pbm(int width, int height) {
  std::string pbm = "P1\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  for (int y = 0; y < height; ++y) {
    // In PBM 1 is black. Row 0 repeats 1 0 0 1 and row 1 repeats 1 1 0 0, so the rows are offset
    // from each other.
    for (int x = 0; x < width; ++x) pbm += (x * 3 + y) % 4 < 2 ? "1 " : "0 ";
    pbm += "\n";
  }
  return pbm;
}

}  // namespace pixvert::test
