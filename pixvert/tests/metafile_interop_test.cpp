// The metafile translator against independent programs: metafiles Inkscape makes from an SVG
// drawing probe at the sizes their headers give and draw as Inkscape and libwmf draw them; the
// translator's saves draw in Inkscape as the picture they hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/metafile_files.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;
using namespace pixvert::test;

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
};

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

}  // namespace
