// The metafile translator against independent programs: metafiles Inkscape makes from an SVG
// drawing probe at the sizes their headers give and draw as Inkscape and libwmf draw them; the
// translator's saves draw in Inkscape and in LibreOffice as the picture they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/metafile_files.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;
using namespace pixvert::test;

// A picture as an outside program drew it: RGBA from the top.
struct Drawn {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// A local path as a file URL, every byte but unreserved ones and '/' escaped.
std::string file_url(const std::string& path) {
  std::string url = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url.push_back(static_cast<char>(c));
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      url += escaped;
    }
  }
  return url;
}

// The box of a page that is not white (LibreOffice sets a picture on a page of its own), cut out;
// nothing drawn when the page cannot be read or is blank.
Drawn drawn_on_page(const std::string& png) {
  std::string size;
  if (norv::test::run_tool({"identify", "-format", "%w %h", png}, &size) != 0) return {};
  int pageWidth = 0, pageHeight = 0;
  std::istringstream(size) >> pageWidth >> pageHeight;
  const std::vector<std::uint8_t> page = magick_rgba(png, {"-background", "white", "-alpha", "remove", "-alpha", "on"});
  if (pageWidth <= 0 || page.size() != static_cast<std::size_t>(pageWidth) * pageHeight * 4) return {};
  int left = pageWidth, top = pageHeight, right = -1, bottom = -1;
  for (int y = 0; y < pageHeight; ++y)
    for (int x = 0; x < pageWidth; ++x) {
      const std::uint8_t* p = &page[(static_cast<std::size_t>(y) * pageWidth + x) * 4];
      if (std::min({p[0], p[1], p[2]}) >= 250) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  if (right < 0) return {};
  Drawn drawn{right - left + 1, bottom - top + 1, {}};
  for (int y = top; y <= bottom; ++y) {
    const auto row = page.begin() + static_cast<std::ptrdiff_t>((static_cast<std::size_t>(y) * pageWidth + left) * 4);
    drawn.rgba.insert(drawn.rgba.end(), row, row + drawn.width * 4);
  }
  return drawn;
}

class MetafileInteropTest : public t::MetafileTest {
 protected:
  // Runs Inkscape with its settings in the test folder; false when it fails.
  bool inkscape(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"env", "HOME=" + folder_, "inkscape"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string output;
    return norv::test::run_tool(argv, &output) == 0;
  }
  // What Inkscape draws of `file` at `width` x `height`, on white, as RGBA from the top.
  std::vector<std::uint8_t> inkscape_rgba(const std::string& file, int width, int height) {
    const std::string png = file + ".png";
    if (!inkscape({file, "--export-type=png", "--export-filename=" + png, "--export-background=white",
                   "--export-background-opacity=1", "--export-width=" + std::to_string(width),
                   "--export-height=" + std::to_string(height)}))
      return {};
    return magick_rgba(png, {"-alpha", "on"});
  }
  // What LibreOffice draws of each file. One run converts them all to PNG, since its start-up is
  // the slow part; its profile lies in the test folder, so that tests running at once do not
  // share one.
  std::vector<Drawn> libreoffice_drawn(const std::vector<std::string>& files) {
    const std::string out = folder_ + "/libreoffice-png";
    std::vector<std::string> argv{"env", "HOME=" + folder_, "soffice",
                                  "-env:UserInstallation=" + file_url(folder_ + "/libreoffice-profile"),
                                  "--headless", "--convert-to", "png", "--outdir", out};
    argv.insert(argv.end(), files.begin(), files.end());
    std::string output;
    EXPECT_EQ(norv::test::run_tool(argv, &output), 0) << output;
    std::vector<Drawn> drawn;
    for (const std::string& file : files)
      drawn.push_back(drawn_on_page(out + "/" + std::filesystem::path(file).stem().string() + ".png"));
    return drawn;
  }
};

bool have_soffice() {
  if (norv::test::have_tool("soffice")) return true;
  ADD_FAILURE() << "soffice is not on PATH: install the Debian package libreoffice-draw-nogui";
  return false;
}

bool have_inkscape() {
  if (norv::test::have_tool("inkscape")) return true;
  ADD_FAILURE() << "inkscape is not on PATH: install the Debian package inkscape";
  return false;
}

// A page of 192 x 96 px: a pale background, two rectangles and a triangle.
constexpr const char* kDrawing =
    "<svg xmlns='http://www.w3.org/2000/svg' width='192' height='96' viewBox='0 0 192 96'>"
    "<rect x='0' y='0' width='192' height='96' fill='#ffff80'/>"
    "<rect x='8' y='8' width='80' height='80' fill='#ff0000'/>"
    "<rect x='100' y='14' width='80' height='52' fill='#0000ff'/>"
    "<polygon points='14,92 172,92 94,46' fill='#00a000'/></svg>";

TEST_F(MetafileInteropTest, InkscapeMetafilesProbeAtTheirHeadersSizeAndDrawAsInkscapeDoes) {
  if (!have_inkscape() || !have_wmf2gd()) return;
  const std::string svg = file("drawing.svg", kDrawing);
  struct Case {
    const char* type;
    LONG width, height;  // at the screen's 96 pixels an inch, or the reference device's resolution
    bool libwmf;
  };
  const Case cases[] = {{"wmf", 191, 95, true}, {"emf", 2409, 1228, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string path = folder_ + "/drawing." + c.type;
    ASSERT_TRUE(inkscape({svg, std::string("--export-type=") + c.type, "--export-filename=" + path}));
    EXPECT_EQ(format_->Open(path.c_str()), S_OK);
    BITMAPINFOHEADER header{};
    DWORD pixelFormat = 0;
    ASSERT_EQ(format_->GetInfo(path.c_str(), &header, &pixelFormat), S_OK);
    EXPECT_EQ(header.biWidth, c.width);
    EXPECT_EQ(header.biHeight, c.height);
    const std::optional<Raster> ours = load(path);
    ASSERT_TRUE(ours.has_value());
    const std::vector<std::uint8_t> drawn = rgba_of(*ours);
    EXPECT_LE(share_unmatched(drawn, inkscape_rgba(path, c.width, c.height), c.width, kColourThreshold),
              kUnmatchedShare);
    if (c.libwmf) {
      EXPECT_LE(share_unmatched(drawn, libwmf_rgba(path, c.width, c.height), c.width, kColourThreshold),
                kUnmatchedShare);
    }
  }
}

TEST_F(MetafileInteropTest, InkscapeDrawsOurSavesAsThePicture) {
  if (!have_inkscape()) return;
  for (WORD kind : {kSaveWindowsMetafile, kSaveEnhancedMetafile}) {
    SCOPED_TRACE(kind);
    ComPtr<IPixvertImage2> picture = blocks_picture(64, 40);
    ComPtr<IPixvertFormat4> writer = new_translator();
    ASSERT_EQ(writer->SetCompression(kind), S_OK);
    const std::string path = folder_ + (kind == kSaveEnhancedMetafile ? "/blocks.emf" : "/blocks.wmf");
    ASSERT_EQ(writer->Save4(path.c_str(), picture.get(), 0), S_OK);
    EXPECT_LE(share_unmatched(rgba_of(*raster_of(picture.get())), inkscape_rgba(path, 64, 40), 64, kColourThreshold),
              kUnmatchedShare);
  }
}

// Six regions of colours that tell the channels apart and show a picture turned or mirrored, one
// of them a checkerboard of 2-pixel squares that shows any resampling; no pixel near white, so
// that the picture stands out from LibreOffice's page.
ComPtr<IPixvertImage2> regions_picture(int width, int height) {
  return picture_of(width, height, [width, height](int x, int y) -> std::uint32_t {
    constexpr std::uint32_t kTop[] = {0xFF0000, 0x00A000, 0x0000FF}, kBottom[] = {0x000000, 0, 0xFF8000};
    const int column = x * 3 / width;
    if (y < height / 2) return kTop[column];
    if (column != 1) return kBottom[column];
    return (x / 2 + y / 2) % 2 != 0 ? 0x808080 : 0xFFFF00;
  });
}

// LibreOffice draws both kinds at the picture's size at 96 pixels an inch once the picture is an
// inch or more across or down (a Windows metafile smaller both ways it enlarges to an inch,
// whoever made it), so this picture is larger and LibreOffice's drawing is compared unscaled,
// its size exactly.
TEST_F(MetafileInteropTest, LibreOfficeDrawsOurSavesAsThePicture) {
  if (!have_soffice()) return;
  constexpr int kWidth = 120, kHeight = 72;
  ComPtr<IPixvertImage2> picture = regions_picture(kWidth, kHeight);
  ASSERT_TRUE(picture);
  const std::vector<std::uint8_t> expected = rgba_of(*raster_of(picture.get()));
  struct Case {
    WORD kind;
    const char* name;
  };
  const Case cases[] = {{kSaveWindowsMetafile, "regions-wmf.wmf"}, {kSaveEnhancedMetafile, "regions-emf.emf"}};
  std::vector<std::string> files;
  for (const Case& c : cases) {
    ComPtr<IPixvertFormat4> writer = new_translator();
    ASSERT_EQ(writer->SetCompression(c.kind), S_OK);
    files.push_back(folder_ + "/" + c.name);
    ASSERT_EQ(writer->Save4(files.back().c_str(), picture.get(), 0), S_OK) << c.name;
  }
  const std::vector<Drawn> drawn = libreoffice_drawn(files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(drawn[i].width, kWidth);
    EXPECT_EQ(drawn[i].height, kHeight);
    EXPECT_LE(share_unmatched(expected, drawn[i].rgba, kWidth, kColourThreshold), kUnmatchedShare);
  }
}

}  // namespace
