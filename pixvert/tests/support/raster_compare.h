// Pictures as plain top-down sample arrays, for comparing what a translator loaded with what
// an outside tool decoded: netpbm files in and out, pictures of the library converted, and a
// comparison that names the first differing pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pixvert/image.h"
#include "pixvert/pixel_format.h"

namespace pixvert::test {

// Rows from the top, samples in the order grey, or red, green, blue (and alpha).
struct Raster {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<std::uint8_t> samples;

  std::uint8_t at(int x, int y, int c) const {
    return samples[(static_cast<std::size_t>(y) * width + x) * channels + c];
  }
};

// A picture whose every sample differs from its neighbours, so shifted or swapped rows and
// channels show.
inline Raster pattern_raster(int width, int height, int channels) {
  Raster r{width, height, channels, {}};
  r.samples.resize(static_cast<std::size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        r.samples[(static_cast<std::size_t>(y) * width + x) * channels + c] =
            static_cast<std::uint8_t>((x * 7 + y * 3 + c * 85 + (x * y) / 5) & 0xFF);
  return r;
}

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// P5 (grey), P6 (RGB) or, with alpha, P7 (PAM) with 8-bit samples.
inline void write_netpbm(const std::string& path, const Raster& r) {
  std::ostringstream out;
  if (r.channels == 2 || r.channels == 4)
    out << "P7\nWIDTH " << r.width << "\nHEIGHT " << r.height << "\nDEPTH " << r.channels
        << "\nMAXVAL 255\nTUPLTYPE " << (r.channels == 2 ? "GRAYSCALE_ALPHA" : "RGB_ALPHA") << "\nENDHDR\n";
  else
    out << (r.channels == 1 ? "P5" : "P6") << "\n" << r.width << " " << r.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(r.samples.data()), static_cast<std::streamsize>(r.samples.size()));
  write_bytes(path, out.str());
}

// Reads P5, P6 and P7 (PAM) files with 8-bit samples.
inline std::optional<Raster> read_netpbm(const std::string& path) {
  const std::string bytes = read_bytes(path);
  std::istringstream in(bytes);
  std::string magic;
  in >> magic;
  Raster r;
  int maxval = 0;
  if (magic == "P5" || magic == "P6") {
    in >> r.width >> r.height >> maxval;
    r.channels = magic == "P5" ? 1 : 3;
  } else if (magic == "P7") {
    std::string key;
    while (in >> key && key != "ENDHDR") {
      if (key == "WIDTH") in >> r.width;
      else if (key == "HEIGHT") in >> r.height;
      else if (key == "DEPTH") in >> r.channels;
      else if (key == "MAXVAL") in >> maxval;
      else std::getline(in, key);
    }
  } else {
    return std::nullopt;
  }
  in.get();  // the one whitespace byte before the samples
  if (maxval != 255 || r.width <= 0 || r.height <= 0 || r.channels <= 0) return std::nullopt;
  const std::size_t size = static_cast<std::size_t>(r.width) * r.height * r.channels;
  const auto start = static_cast<std::size_t>(in.tellg());
  if (bytes.size() < start + size) return std::nullopt;
  r.samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                   bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
  return r;
}

// A loaded picture (24-bit, 32-bit or 8-bit palette) as RGB, RGBA or, for a palette that is a
// grey ramp, grey samples.
inline std::optional<Raster> raster_of(IPixvertImage* image) {
  SNorvBitMap* bitmap = nullptr;
  if (image == nullptr || image->GetSNorvBitMap(&bitmap) != S_OK || bitmap == nullptr) return std::nullopt;
  const BITMAPINFOHEADER* h = bitmap->header;
  const int width = h->biWidth, height = std::abs(h->biHeight);
  const bool bottomUp = h->biHeight > 0;
  const std::size_t pitch = GetImageBytesForFormat(bitmap->pixelFormat, width);
  const auto* bits = static_cast<const std::uint8_t*>(bitmap->bits);
  Raster r;
  r.width = width;
  r.height = height;
  switch (bitmap->pixelFormat) {
    case PF_RGB24: r.channels = 3; break;
    case PF_RGBA32: r.channels = 4; break;
    case PF_PAL8: r.channels = 1; break;
    default: return std::nullopt;
  }
  const auto* palette = reinterpret_cast<const RGBQUAD*>(h + 1);
  r.samples.reserve(static_cast<std::size_t>(width) * height * r.channels);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bits + pitch * static_cast<std::size_t>(bottomUp ? height - 1 - y : y);
    for (int x = 0; x < width; ++x) {
      if (r.channels == 1) {
        const RGBQUAD& entry = palette[row[x]];
        if (entry.rgbRed != entry.rgbGreen || entry.rgbGreen != entry.rgbBlue) return std::nullopt;
        r.samples.push_back(entry.rgbRed);
        continue;
      }
      const std::uint8_t* px = row + static_cast<std::size_t>(x) * r.channels;
      r.samples.insert(r.samples.end(), {px[2], px[1], px[0]});
      if (r.channels == 4) r.samples.push_back(px[3]);
    }
  }
  return r;
}

// Equal sizes and channels, every sample within `tolerance`; otherwise the first differing
// pixel and how many differ.
inline testing::AssertionResult rasters_match(const Raster& expected, const Raster& actual, int tolerance = 0) {
  if (expected.width != actual.width || expected.height != actual.height || expected.channels != actual.channels)
    return testing::AssertionFailure() << "expected " << expected.width << "x" << expected.height << "x"
                                       << expected.channels << ", got " << actual.width << "x" << actual.height
                                       << "x" << actual.channels;
  std::size_t differing = 0;
  struct {
    int x = 0, y = 0, channel = 0, expected = 0, got = 0;
  } first;
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      for (int c = 0; c < expected.channels; ++c)
        if (std::abs(expected.at(x, y, c) - actual.at(x, y, c)) > tolerance) {
          if (differing++ == 0) first = {x, y, c, expected.at(x, y, c), actual.at(x, y, c)};
          break;
        }
  if (differing == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << differing << " pixels differ; first at (" << first.x << "," << first.y
                                     << ") channel " << first.channel << ": expected " << first.expected << ", got "
                                     << first.got;
}

// The mean absolute difference of two rasters of one shape.
inline double mean_difference(const Raster& a, const Raster& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.samples.size() && i < b.samples.size(); ++i)
    sum += std::abs(a.samples[i] - b.samples[i]);
  return a.samples.empty() ? 0 : sum / static_cast<double>(a.samples.size());
}

}  // namespace pixvert::test
