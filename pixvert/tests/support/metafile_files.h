// Metafiles made for the metafile translator's tests: placeable Windows metafiles built record
// by record, enhanced metafile heads, the translator made directly, pictures of pure colours,
// and the comparison with what an outside renderer draws.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/formats/metafile/metafile_format.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "win/com.h"

namespace pixvert::test {

inline void put16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}
inline void put32(std::string& out, std::uint32_t value) {
  put16(out, static_cast<std::uint16_t>(value));
  put16(out, static_cast<std::uint16_t>(value >> 16));
}

// A Windows metafile built record by record, with or without the placeable header.
class WmfBuilder {
 public:
  WmfBuilder& record(std::uint16_t function, std::initializer_list<std::uint16_t> params) {
    put32(records_, static_cast<std::uint32_t>(3 + params.size()));
    put16(records_, function);
    for (std::uint16_t p : params) put16(records_, p);
    return *this;
  }
  WmfBuilder& window(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height) {
    record(0x020B, {static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(x)});
    return record(0x020C, {static_cast<std::uint16_t>(height), static_cast<std::uint16_t>(width)});
  }
  // A solid brush of `rgb` (0x00BBGGRR), no outline unless asked for, and a rectangle filled with it.
  WmfBuilder& filled_rectangle(std::uint32_t rgb, std::int16_t left, std::int16_t top, std::int16_t right,
                               std::int16_t bottom, bool outline = false) {
    select_fill(rgb, outline);
    return record(0x041B, {static_cast<std::uint16_t>(bottom), static_cast<std::uint16_t>(right),
                           static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(left)});
  }
  // The same fill for a polygon.
  WmfBuilder& filled_triangle(std::uint32_t rgb, std::array<std::int16_t, 6> points) {
    select_fill(rgb);
    put32(records_, 4 + 6);
    put16(records_, 0x0324);
    put16(records_, 3);
    for (std::int16_t v : points) put16(records_, static_cast<std::uint16_t>(v));
    return *this;
  }
  std::string plain() const {
    std::string body = records_;
    put32(body, 3);
    put16(body, 0);  // end of file
    std::string out;
    put16(out, 1);       // in memory
    put16(out, 9);       // header words
    put16(out, 0x0300);  // version
    put32(out, static_cast<std::uint32_t>((18 + body.size()) / 2));
    put16(out, static_cast<std::uint16_t>(objects_));
    put32(out, 8);  // largest record, in words
    put16(out, 0);
    return out + body;
  }
  std::string placeable(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
                        std::uint16_t unitsPerInch) const {
    std::array<std::uint8_t, kPlaceableHeaderSize> head = placeable_header_bytes(0, 0);
    const auto set = [&head](std::size_t at, std::uint16_t v) {
      head[at] = static_cast<std::uint8_t>(v);
      head[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    set(6, static_cast<std::uint16_t>(left));
    set(8, static_cast<std::uint16_t>(top));
    set(10, static_cast<std::uint16_t>(right));
    set(12, static_cast<std::uint16_t>(bottom));
    set(14, unitsPerInch);
    set(20, placeable_checksum(head));
    return std::string(head.begin(), head.end()) + plain();
  }

 private:
  // Objects are not deleted, so each takes the next slot of the object table.
  void select_fill(std::uint32_t rgb, bool outline = false) {
    const auto low = static_cast<std::uint16_t>(rgb), high = static_cast<std::uint16_t>(rgb >> 16);
    record(0x02FC, {0, low, high, 0});
    record(0x012D, {static_cast<std::uint16_t>(objects_++)});
    // An outline of the fill's colour, or the null pen.
    if (outline)
      record(0x02FA, {0, 1, 0, low, high});
    else
      record(0x02FA, {5, 0, 0, 0, 0});
    record(0x012D, {static_cast<std::uint16_t>(objects_++)});
  }

  std::string records_;
  int objects_ = 0;
};

// An enhanced metafile of a header record and the end record; the frame in 0.01 mm and the
// reference device's size in pixels and millimetres.
inline std::string emf_file(std::array<std::int32_t, 4> frame, std::array<std::int32_t, 2> devicePixels,
                     std::array<std::int32_t, 2> deviceMillimetres) {
  std::string header;
  put32(header, 1);    // EMR_HEADER
  put32(header, 108);  // its size
  for (int k = 0; k < 4; ++k) put32(header, 0);  // bounds
  for (std::int32_t v : frame) put32(header, static_cast<std::uint32_t>(v));
  put32(header, kEnhancedSignature);
  put32(header, 0x10000);  // version
  put32(header, 108 + 20);  // file size
  put32(header, 2);         // records
  put16(header, 1);         // handles
  put16(header, 0);
  put32(header, 0);  // description length
  put32(header, 0);  // description offset
  put32(header, 0);  // palette entries
  for (std::int32_t v : devicePixels) put32(header, static_cast<std::uint32_t>(v));
  for (std::int32_t v : deviceMillimetres) put32(header, static_cast<std::uint32_t>(v));
  put32(header, 0);  // pixel format size
  put32(header, 0);  // pixel format offset
  put32(header, 0);  // OpenGL
  for (std::int32_t v : deviceMillimetres) put32(header, static_cast<std::uint32_t>(v * 1000));
  std::string end;
  put32(end, 14);  // EMR_EOF
  put32(end, 20);
  put32(end, 0);
  put32(end, 16);
  put32(end, 20);
  return header + end;
}

// A translator object made directly, whether or not its class is registered.
inline ComPtr<IPixvertFormat4> new_translator() {
  HRESULT hr = S_OK;
  ComUtilsObject* object = MetafileFormat::CreateObject(nullptr, &hr);
  ComPtr<IPixvertFormat4> format;
  if (object != nullptr && FAILED(object->NonDelegatingQueryInterface(IID_IPixvertFormat4, format.put_void())))
    delete object;
  return format;
}

// A registered library, the translator under test, a fresh folder and the screen's metrics.
class MetafileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(register_library("pixvert2.so"), S_OK);
    format_ = new_translator();
    ASSERT_TRUE(format_);
    folder_ = norv::test::fresh_dir("metafile").string();
    const std::optional<ScreenMetrics> screen = screen_metrics();
    ASSERT_TRUE(screen.has_value());
    screen_ = *screen;
  }
  void TearDown() override {
    format_.reset();
    CoUninitialize();
  }
  std::string file(const std::string& name, const std::string& bytes) const {
    return write_file(folder_, name, bytes);
  }
  std::optional<Raster> load(const std::string& path, HRESULT expected = S_OK) {
    ComPtr<IPixvertImage2> image;
    EXPECT_EQ(format_->Load4(path.c_str(), PF_RGB24, image.put(), nullptr), expected) << path;
    if (FAILED(expected)) {
      EXPECT_FALSE(image);
    }
    return raster_of(image.get());
  }

  ComPtr<IPixvertFormat4> format_;
  std::string folder_;
  ScreenMetrics screen_;
};

// The share of the pixels of `a` whose colour no pixel of `b` at most one pixel away matches
// within `threshold` in every channel (renderers place shape edges a pixel apart); 1 when the
// sizes differ.
inline double share_unmatched(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                       int threshold) {
  if (a.size() != b.size() || a.empty() || width <= 0) return 1;
  const int height = static_cast<int>(a.size() / 4) / width;
  const auto close = [&](std::size_t i, std::size_t j) {
    for (std::size_t c = 0; c < 3; ++c)
      if (std::abs(a[i + c] - b[j + c]) > threshold) return false;
    return true;
  };
  std::size_t unmatched = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy)
        for (int dx = -1; dx <= 1 && !matched; ++dx) {
          const int u = x + dx, v = y + dy;
          if (u < 0 || v < 0 || u >= width || v >= height) continue;
          matched = close((static_cast<std::size_t>(y) * width + x) * 4, (static_cast<std::size_t>(v) * width + u) * 4);
        }
      if (!matched) ++unmatched;
    }
  return static_cast<double>(unmatched) / (static_cast<double>(width) * height);
}

// The tolerance against an outside renderer: colours within 8 in every channel, edges a pixel
// apart, and at most 0.5 % of the pixels beyond that.
inline constexpr int kColourThreshold = 8;
inline constexpr double kUnmatchedShare = 0.005;

inline bool have_wmf2gd() {
  if (norv::test::have_tool("wmf2gd")) return true;
  ADD_FAILURE() << "wmf2gd is not on PATH: install the Debian package libwmf-bin";
  return false;
}

// What libwmf draws of a placeable metafile at `width` x `height`, as RGBA from the top.
inline std::vector<std::uint8_t> libwmf_rgba(const std::string& file, int width, int height) {
  const std::string png = file + ".png";
  std::string progressText;
  if (norv::test::run_tool({"wmf2gd", "-t", "png", "--maxsize", "--maxwidth=" + std::to_string(width),
                            "--maxheight=" + std::to_string(height), "-o", png, file},
                           &progressText) != 0)
    return {};
  return magick_rgba(png, {"-background", "white", "-alpha", "remove", "-alpha", "on"});
}

inline std::vector<std::uint8_t> rgba_of(const Raster& r) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < r.samples.size(); i += 3) out.insert(out.end(), {r.samples[i], r.samples[i + 1], r.samples[i + 2], 255});
  return out;
}


// A 24-bit picture whose pixel at (x, y), counted from the top, is colour(x, y) as 0xRRGGBB.
template <typename Colour>
ComPtr<IPixvertImage2> picture_of(int width, int height, Colour colour) {
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2, image.put_void()),
            S_OK);
  if (!image || image->Create(width, height, PF_RGB24) != S_OK) return {};
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  const std::size_t pitch = GetImageBytesForFormat(PF_RGB24, width);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgb = colour(x, y);
      BYTE* pixel = static_cast<BYTE*>(bitmap->bits) + pitch * static_cast<std::size_t>(height - 1 - y) + x * 3;
      pixel[0] = static_cast<BYTE>(rgb);
      pixel[1] = static_cast<BYTE>(rgb >> 8);
      pixel[2] = static_cast<BYTE>(rgb >> 16);
    }
  return image;
}

// A 24-bit picture of blocks of eight pure colours, 4 x 4 pixels each.
inline ComPtr<IPixvertImage2> blocks_picture(int width, int height) {
  return picture_of(width, height, [](int x, int y) {
    const int colour = (x / 4 + y / 4) % 8;
    return (colour & 1 ? 0xFF0000u : 0) | (colour & 2 ? 0x00FF00u : 0) | (colour & 4 ? 0x0000FFu : 0);
  });
}

inline std::uint16_t word_at(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}
inline std::uint32_t long_at(const std::string& bytes, std::size_t at) {
  return word_at(bytes, at) | static_cast<std::uint32_t>(word_at(bytes, at + 2)) << 16;
}

}  // namespace pixvert::test
