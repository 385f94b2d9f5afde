// Metafiles shared with independent programs: drawings that Inkscape converts from SVG play
// back here close to Inkscape's and libwmf's own renderings of the same files, and pictures
// recorded here render in those programs with the recorded pixels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gdi_test_util.h"
#include "kernel/files/path_map.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"

using gdi_test::Canvas;
using norv::desktop::Image;

namespace {

// Renderers differ in anti-aliasing and in where half pixels fall, so a pixel matches when a
// pixel of the other picture within one step has every channel within `tolerance`. Answers
// the share of pixels of `a` that match nothing in `b`.
double mismatch(const Image& a, const Image& b, int tolerance) {
  if (a.width != b.width || a.height != b.height || a.width == 0) return 1.0;
  auto close = [&](std::uint32_t p, std::uint32_t q) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > tolerance)
        return false;
    return true;
  };
  int misses = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          int u = x + dx, v = y + dy;
          found = u >= 0 && v >= 0 && u < b.width && v < b.height && close(a.at(x, y), b.at(u, v));
        }
      misses += !found;
    }
  }
  return static_cast<double>(misses) / (a.width * a.height);
}

// Both ways, so that neither picture may leave out what the other draws.
double mismatch_both(const Image& a, const Image& b, int tolerance) {
  return std::max(mismatch(a, b, tolerance), mismatch(b, a, tolerance));
}

// The share of the picture's pixels away from its block edges (two pixels or more) whose
// colour `rendered` does not keep within `tolerance` per channel: renderers may resample the
// edges, never the blocks.
double block_mismatch(const Image& picture, const Image& rendered, int tolerance) {
  if (picture.width != rendered.width || picture.height != rendered.height) return 1.0;
  int inside = 0, misses = 0;
  for (int y = 2; y + 2 < picture.height; ++y) {
    for (int x = 2; x + 2 < picture.width; ++x) {
      bool uniform = true;
      for (int dy = -2; dy <= 2 && uniform; ++dy)
        for (int dx = -2; dx <= 2 && uniform; ++dx) uniform = picture.at(x + dx, y + dy) == picture.at(x, y);
      if (!uniform) continue;
      ++inside;
      std::uint32_t p = picture.at(x, y), q = rendered.at(x, y);
      for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > tolerance) {
          ++misses;
          break;
        }
      }
    }
  }
  return inside ? static_cast<double>(misses) / inside : 1.0;
}

Image image_of(const Canvas& canvas) {
  Image image;
  image.width = canvas.width;
  image.height = canvas.height;
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x) image.pixels.push_back(canvas.at(x, y));
  return image;
}

std::string windows_path(const std::filesystem::path& p) { return norv::platform::to_windows_path(p); }

// What an outside program rendered, read back; an empty picture when it did not.
Image read_png(const std::filesystem::path& png) {
  Image image;
  if (!norv::desktop::load_png(png, &image)) image = {};
  return image;
}

Image inkscape_png(const std::filesystem::path& input, int width, int height) {
  auto png = std::filesystem::path(input).concat(".inkscape.png");
  norv::test::run_tool({"inkscape", input.string(), "--export-type=png", "--export-filename=" + png.string(),
                        "--export-width=" + std::to_string(width), "--export-height=" + std::to_string(height),
                        "--export-background=#ffffff", "--export-background-opacity=1"});
  return read_png(png);
}

Image libwmf_png(const std::filesystem::path& input, int width, int height) {
  auto png = std::filesystem::path(input).concat(".libwmf.png");
  norv::test::run_tool({"wmf2gd", "-t", "png", "--maxwidth=" + std::to_string(width),
                        "--maxheight=" + std::to_string(height), "--maxsize", "-o", png.string(), input.string()});
  return read_png(png);
}

// Our playback of a metafile file into a white canvas of the given size.
Image play_file(const std::filesystem::path& file, int width, int height) {
  Canvas canvas(width, height);
  RECT whole{0, 0, width, height};
  if (file.extension() == ".emf") {
    HENHMETAFILE mf = GetEnhMetaFileA(windows_path(file).c_str());
    if (!mf) return {};
    PlayEnhMetaFile(canvas.dc, mf, &whole);
    DeleteEnhMetaFile(mf);
  } else {
    // A placeable metafile: its box in metafile units fills the canvas, as picture loaders
    // map it; the records may set their own window over it.
    std::ifstream in(file, std::ios::binary);
    std::vector<char> head(22);
    in.read(head.data(), 22);
    auto s16 = [&](int at) { return static_cast<int>(static_cast<std::int16_t>((head[at] & 0xFF) | (head[at + 1] << 8))); };
    HMETAFILE mf = GetMetaFileA(windows_path(file).c_str());
    if (!mf) return {};
    SetMapMode(canvas.dc, MM_ANISOTROPIC);
    SetWindowOrgEx(canvas.dc, s16(6), s16(8), nullptr);
    SetWindowExtEx(canvas.dc, s16(10) - s16(6), s16(12) - s16(8), nullptr);
    SetViewportExtEx(canvas.dc, width, height, nullptr);
    PlayMetaFile(canvas.dc, mf);
    DeleteMetaFile(mf);
  }
  Image image = image_of(canvas);
  norv::desktop::save_png(image, std::filesystem::path(file).concat(".ours.png"));
  return image;
}

bool have_tools() {
  bool inkscape = norv::test::have_tool("inkscape");
  bool libwmf = norv::test::have_tool("wmf2gd");
  return inkscape && libwmf;
}

// The share of pixels allowed to differ, and by how much a channel may, between our playback
// and an independent renderer of the same file. Glyph edges differ more than shapes' do: each
// renderer rasterises and hints text its own way.
constexpr double kShapesShare = 0.03;
constexpr double kTextShare = 0.06;
constexpr int kChannelTolerance = 64;

struct Drawing {
  const char* name;
  const char* svg;
  double allowed_share;
};

// Test drawings: filled and outlined shapes, curves, a shape with a hole, thick lines, text.
const Drawing kDrawings[] = {
    {"shapes", R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48" viewBox="0 0 64 48">
  <rect x="0" y="0" width="64" height="48" fill="#ffffff"/>
  <rect x="4" y="4" width="24" height="16" fill="#ff0000" stroke="#000000" stroke-width="2"/>
  <circle cx="44" cy="14" r="10" fill="#0000ff"/>
  <path d="M 4 44 C 14 24, 30 24, 40 44 Z" fill="#00c000" stroke="#000080" stroke-width="1"/>
  <polyline points="44,30 60,30 52,44" fill="none" stroke="#804000" stroke-width="3"/>
</svg>)", kShapesShare},
    {"holes", R"(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="40" viewBox="0 0 80 40">
  <rect x="0" y="0" width="80" height="40" fill="#ffffff"/>
  <path d="M 2 2 H 38 V 38 H 2 Z M 12 12 V 28 H 28 V 12 Z" fill="#008080" fill-rule="evenodd"/>
  <ellipse cx="60" cy="20" rx="16" ry="10" fill="#ffff00" stroke="#ff00ff" stroke-width="2"/>
  <line x1="42" y1="38" x2="78" y2="34" stroke="#000000" stroke-width="2"/>
</svg>)", kShapesShare},
    {"text", R"(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="32" viewBox="0 0 80 32">
  <rect x="0" y="0" width="80" height="32" fill="#ffffff"/>
  <text x="4" y="22" font-family="Liberation Sans" font-size="18" fill="#c00000">Metafile</text>
</svg>)", kTextShare},
};

TEST(GdiMetafileInterop, DrawingsConvertedByInkscapePlayLikeTheIndependentRenderers) {
  if (!have_tools()) return;
  auto folder = norv::test::fresh_dir("interop");
  for (const auto& [name, svg, allowed] : kDrawings) {
    SCOPED_TRACE(name);
    auto source = folder / (std::string(name) + ".svg");
    std::ofstream(source) << svg;
    int width = 0, height = 0;
    std::sscanf(std::strstr(svg, "width=\""), "width=\"%d\" height=\"%d\"", &width, &height);
    width *= 2;
    height *= 2;
    for (const char* type : {"emf", "wmf"}) {
      SCOPED_TRACE(type);
      auto converted = folder / (std::string(name) + "." + type);
      ASSERT_EQ(norv::test::run_tool({"inkscape", source.string(), std::string("--export-type=") + type,
                                      "--export-filename=" + converted.string()}),
                0);
      Image ours = play_file(converted, width, height);
      ASSERT_EQ(ours.width, width) << "the file Inkscape wrote did not load";
      Image theirs = inkscape_png(converted, width, height);
      ASSERT_EQ(theirs.width, width) << "Inkscape rendered nothing";
      EXPECT_LT(mismatch_both(ours, theirs, kChannelTolerance), allowed) << "compared with Inkscape";
      if (std::string(type) == "wmf") {
        Image libwmf = libwmf_png(converted, width, height);
        ASSERT_EQ(libwmf.width, width) << "libwmf rendered nothing";
        EXPECT_LT(mismatch_both(ours, libwmf, kChannelTolerance), allowed) << "compared with libwmf";
      }
    }
  }
}

// A 24-bit picture of colour blocks, as a picture saver hands it to the recorder.
struct Picture {
  static constexpr int kWidth = 48, kHeight = 36, kBlock = 12;
  gdi_test::Info info = gdi_test::info(kWidth, kHeight, 24);
  std::vector<std::uint8_t> bits;
  Image image;
  Picture() {
    static const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF,
                                            0x000000, 0x808080, 0xFF8000, 0x0080FF, 0x804000, 0xFFFFFF};
    image.width = kWidth;
    image.height = kHeight;
    image.pixels.resize(kWidth * kHeight);
    const int stride = (kWidth * 3 + 3) / 4 * 4;
    bits.assign(static_cast<std::size_t>(stride * kHeight), 0);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        std::uint32_t c = colours[(y / kBlock) * (kWidth / kBlock) + x / kBlock];
        image.pixels[static_cast<std::size_t>(y * kWidth + x)] = c;
        std::uint8_t* p = &bits[static_cast<std::size_t>((kHeight - 1 - y) * stride + x * 3)];
        p[0] = c & 0xFF;
        p[1] = (c >> 8) & 0xFF;
        p[2] = (c >> 16) & 0xFF;
      }
    }
  }
};

// The placeable header: key, handle, box, units per inch, reserved, and the XOR of the ten
// words before the checksum.
std::string placeable_header(int right, int bottom, int units_per_inch) {
  std::vector<std::uint16_t> words = {0xCDD7, 0x9AC6, 0, 0, 0, static_cast<std::uint16_t>(right),
                                      static_cast<std::uint16_t>(bottom), static_cast<std::uint16_t>(units_per_inch),
                                      0, 0};
  std::uint16_t sum = 0;
  for (auto w : words) sum ^= w;
  words.push_back(sum);
  std::string out;
  for (auto w : words) {
    out.push_back(static_cast<char>(w & 0xFF));
    out.push_back(static_cast<char>(w >> 8));
  }
  return out;
}

TEST(GdiMetafileInterop, RecordedPicturesRenderInTheIndependentRenderers) {
  if (!have_tools()) return;
  auto folder = norv::test::fresh_dir("recorded");
  Picture picture;
  const int w = Picture::kWidth, h = Picture::kHeight;
  HDC screen = CreateCompatibleDC(nullptr);

  // An enhanced metafile whose frame is the picture's size on the screen, drawn one to one.
  auto emf = folder / "picture.emf";
  RECT frame{0, 0, GetDeviceCaps(screen, HORZSIZE) * w * 100 / GetDeviceCaps(screen, HORZRES),
             GetDeviceCaps(screen, VERTSIZE) * h * 100 / GetDeviceCaps(screen, VERTRES)};
  HDC dc = CreateEnhMetaFileA(screen, windows_path(emf).c_str(), &frame, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, picture.bits.data(), picture.info.get(), DIB_RGB_COLORS), h);
  HENHMETAFILE enhanced = CloseEnhMetaFile(dc);
  ASSERT_NE(enhanced, nullptr);
  DeleteEnhMetaFile(enhanced);

  // A placeable metafile: the picture stretched over a window in twentieths of a point.
  HDC wdc = CreateMetaFileA(nullptr);
  ASSERT_NE(wdc, nullptr);
  const int tw = w * 1440 / GetDeviceCaps(screen, LOGPIXELSX), th = h * 1440 / GetDeviceCaps(screen, LOGPIXELSY);
  SetMapMode(wdc, MM_ANISOTROPIC);
  SetWindowOrgEx(wdc, 0, 0, nullptr);
  SetWindowExtEx(wdc, tw, th, nullptr);
  EXPECT_EQ(StretchDIBits(wdc, 0, 0, tw, th, 0, 0, w, h, picture.bits.data(), picture.info.get(), DIB_RGB_COLORS,
                          SRCCOPY),
            h);
  HMETAFILE plain = CloseMetaFile(wdc);
  ASSERT_NE(plain, nullptr);
  std::string body(GetMetaFileBitsEx(plain, 0, nullptr), '\0');
  GetMetaFileBitsEx(plain, static_cast<UINT>(body.size()), body.data());
  DeleteMetaFile(plain);
  auto wmf = folder / "picture.wmf";
  std::ofstream(wmf, std::ios::binary) << placeable_header(tw, th, 1440) << body;
  DeleteDC(screen);

  for (const auto& file : {emf, wmf}) {
    SCOPED_TRACE(file.filename().string());
    Image theirs = inkscape_png(file, w, h);
    ASSERT_EQ(theirs.width, w) << "Inkscape rendered nothing";
    EXPECT_EQ(block_mismatch(picture.image, theirs, 8), 0.0) << "Inkscape";
    Image ours = play_file(file, w, h);
    EXPECT_EQ(mismatch_both(picture.image, ours, 0), 0.0) << "our own playback";
  }
  Image libwmf = libwmf_png(wmf, w, h);
  ASSERT_EQ(libwmf.width, w) << "libwmf rendered nothing";
  EXPECT_EQ(block_mismatch(picture.image, libwmf, 8), 0.0) << "libwmf";
}

}  // namespace
