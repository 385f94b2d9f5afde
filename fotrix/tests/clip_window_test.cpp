// The clip window over a known picture: the rows it copies (limited to the picture), where it
// opens, and the caption button that saves exactly the clip, compared with ImageMagick's crop.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/clip_window.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "win/module.h"
#include "win/user.h"

namespace fotrix {
namespace {

// Builds a small synthetic picture whose colours encode each pixel's position, and drives a clip
// window over it. `PictureOwner` stands at both ends of the path: the window reads the picture
// from it and hands the finished clip back to it. The tests read the window's own rows, or click
// its caption button and read what the owner received. The owner is declared before the window in
// each test, so it outlives the window that holds a pointer to it.
constexpr int kWidth = 200;
// Both sizes stay below 256, so blue and green hold x and y without wrapping. A row is 200 * 3 =
// 600 bytes, already a multiple of four, which is why the owner can lay rows out without padding.
constexpr int kHeight = 100;

// Pixel (x, y), counted from the top: blue x, green y, red x + y.
std::uint8_t Blue(int x, int) { return std::uint8_t(x); }
std::uint8_t Green(int, int y) { return std::uint8_t(y); }
// The sum can pass 255 and then wraps: pixel (199, 99) has 298, stored as 42. Expected values go
// through the same cast, so they wrap alike.
std::uint8_t Red(int x, int y) { return std::uint8_t(x + y); }

class PictureOwner final : public ClipOwner {
 public:
  // A 40-byte header followed directly by the pixels: 40 + 600 * 100 = 60040 bytes.
  PictureOwner() : picture(40 + std::size_t(kWidth) * 3 * kHeight) {
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = kWidth;
    header.biHeight = kHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::memcpy(picture.data(), &header, sizeof header);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // A positive `biHeight` means the bottom row is stored first. The top row, y = 0,
        // therefore starts at 40 + 99 * 600 = 59440, and y = 99 starts right after the header.
        std::uint8_t* p = picture.data() + 40 + std::size_t(kHeight - 1 - y) * kWidth * 3 + std::size_t(x) * 3;
        p[0] = Blue(x, y), p[1] = Green(x, y), p[2] = Red(x, y);
      }
  }
  std::span<const std::uint8_t> FinalPicture() override { return picture; }
  // The span is only a view, so its bytes are copied out. One entry is added per call, which lets
  // a test count the saves.
  void SaveClip(std::span<const std::uint8_t> dib) override { saved.emplace_back(dib.begin(), dib.end()); }
  HINSTANCE Module() override { return GetModuleHandleA(nullptr); }

  // Exactly the picture's bytes: a read past them is caught.
  std::vector<std::uint8_t> picture;
  std::vector<std::vector<std::uint8_t>> saved;
};

// Pixel (x, y) of a bottom-up 24-bit block of `width` x `height` rows.
struct Pixel {
  std::uint8_t blue, green, red;
  bool operator==(const Pixel&) const = default;
};
Pixel At(std::span<const std::uint8_t> rows, int width, int height, int x, int y) {
  // DIB rows are padded to a multiple of four bytes: 101 pixels take 303 bytes and occupy 304.
  const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
  const std::uint8_t* p = rows.data() + std::size_t(height - 1 - y) * stride + std::size_t(x) * 3;
  return {p[0], p[1], p[2]};
}

TEST(ClipWindow, CopiesTheClipsRowsAndOpensAt150) {
  const struct {
    const char* name;
    RECT clip;
    // The part of `clip` that lies on the picture; {190, 90, 260, 130} shrinks to 10 x 10 pixels
    // at (190, 90), with 30 bytes per row padded to 32.
    RECT kept;
    std::size_t stride;
  } cases[] = {
      {"101 x 50 inside", {10, 20, 111, 70}, {10, 20, 111, 70}, 304},
      {"at the right edge", {150, 0, 200, 100}, {150, 0, 200, 100}, 152},
      {"beyond the right and bottom edges", {190, 90, 260, 130}, {190, 90, 200, 100}, 32},
      {"above and left of the picture", {-5, -5, 3, 2}, {0, 0, 3, 2}, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureOwner owner;
    CClipWindow clip(nullptr, nullptr, &owner);
    ASSERT_TRUE(clip.Create(c.clip));
    const int width = c.kept.right - c.kept.left, height = c.kept.bottom - c.kept.top;
    EXPECT_EQ(clip.width(), width);
    EXPECT_EQ(clip.height(), height);
    EXPECT_EQ(clip.stride(), c.stride);
    // Fatal on a mismatch, because `At` below indexes the rows without checking bounds.
    ASSERT_EQ(clip.bits().size(), c.stride * std::size_t(height));
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Clip coordinates start at the kept corner, not the requested one: for a clip asked for
        // at (-5, -5), pixel (0, 0) is the picture's (0, 0).
        const int sx = c.kept.left + x, sy = c.kept.top + y;
        // Mismatches are counted, so a shifted copy gives one failure and not thousands.
        wrong += At(clip.bits(), width, height, x, y) != Pixel{Blue(sx, sy), Green(sx, sy), Red(sx, sy)};
      }
    EXPECT_EQ(wrong, 0);
    RECT outer{};
    GetWindowRect(clip.window(), &outer);
    EXPECT_EQ(outer.left, 150);
    EXPECT_EQ(outer.top, 150);
    EXPECT_EQ(outer.right - outer.left, width + GetSystemMetrics(SM_CXDLGFRAME));
    EXPECT_EQ(outer.bottom - outer.top, height + GetSystemMetrics(SM_CYSIZE) + 6);
    char name[32] = {};
    GetClassNameA(clip.window(), name, sizeof name);
    EXPECT_STREQ(name, "ClipperWin");
    EXPECT_TRUE(IsWindowVisible(clip.window()));
  }
  PictureOwner owner;
  CClipWindow outside(nullptr, nullptr, &owner);
  EXPECT_FALSE(outside.Create(RECT{300, 0, 400, 50})) << "nothing of it on the picture";
}

std::vector<std::uint8_t> ImageMagickCrop(const PictureOwner& owner, const RECT& clip) {
  const auto folder = norv::test::fresh_dir("clip-window");
  const auto bmp = folder / "final.bmp";
  {
    // The stream lives in its own block so that the file is flushed and closed before the tool
    // reads it.
    std::ofstream out(bmp, std::ios::binary);
    const std::uint32_t size = std::uint32_t(14 + owner.picture.size());
    // The size is written low byte first, and 54 is where the pixels start: 14 bytes of file
    // header plus 40 of bitmap header.
    const std::uint8_t file_header[14] = {'B', 'M', std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(size >> 16),
                                          std::uint8_t(size >> 24), 0, 0, 0, 0, 54, 0, 0, 0};
    out.write(reinterpret_cast<const char*>(file_header), sizeof file_header);
    out.write(reinterpret_cast<const char*>(owner.picture.data()), std::streamsize(owner.picture.size()));
  }
  // For the clip {10, 20, 111, 70} this gives "101x50+10+20".
  const std::string geometry = std::to_string(clip.right - clip.left) + "x" + std::to_string(clip.bottom - clip.top) +
                               "+" + std::to_string(clip.left) + "+" + std::to_string(clip.top);
  std::string rgb;
  EXPECT_EQ(norv::test::run_tool({"convert", bmp.string(), "-crop", geometry, "+repage", "-depth", "8", "rgb:-"}, &rgb), 0);
  return {rgb.begin(), rgb.end()};
}

TEST(ClipWindow, TheCaptionButtonSavesExactlyTheClip) {
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is needed for the reference crop";
  PictureOwner owner;
  CClipWindow clip(nullptr, nullptr, &owner);
  const RECT wanted{10, 20, 111, 70};
  ASSERT_TRUE(clip.Create(wanted));
  norv::desktop::run_until_idle();
  RECT outer{};
  GetWindowRect(clip.window(), &outer);
  const RECT button = clip.ButtonRect();
  const struct {
    const char* name;
    POINT at;  // window coordinates
    std::size_t saves;
  } clicks[] = {{"on the button", {(button.left + button.right) / 2, (button.top + button.bottom) / 2}, 1},
                {"on the caption left of the text", {4, (button.top + button.bottom) / 2}, 0}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.name);
    owner.saved.clear();
    norv::desktop::click(outer.left + c.at.x, outer.top + c.at.y);
    norv::desktop::run_until_idle();
    EXPECT_EQ(owner.saved.size(), c.saves);
  }
  ASSERT_TRUE(IsWindow(clip.window()));
  // The loop's last click cleared `saved` and stored nothing, so the button is clicked once more
  // to get a clip to examine.
  norv::desktop::click(outer.left + (button.left + button.right) / 2, outer.top + (button.top + button.bottom) / 2);
  norv::desktop::run_until_idle();
  ASSERT_EQ(owner.saved.size(), 1u);
  const std::vector<std::uint8_t>& dib = owner.saved[0];
  BITMAPINFOHEADER header{};
  ASSERT_GE(dib.size(), sizeof header);
  std::memcpy(&header, dib.data(), sizeof header);
  EXPECT_EQ(header.biWidth, 101);
  EXPECT_EQ(header.biHeight, 50);
  EXPECT_EQ(header.biBitCount, 24);
  EXPECT_EQ(header.biSizeImage, 304u * 50u);
  ASSERT_EQ(dib.size(), 40u + 304u * 50u);
  const std::vector<std::uint8_t> reference = ImageMagickCrop(owner, wanted);
  ASSERT_EQ(reference.size(), 101u * 50u * 3u);
  const std::span<const std::uint8_t> rows(dib.data() + 40, dib.size() - 40);
  int wrong = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 101; ++x) {
      // The reference is top-down, unpadded and in red, green, blue order, so its rows are 303
      // bytes apart and the channels are swapped for the comparison.
      const std::uint8_t* rgb = reference.data() + (std::size_t(y) * 101 + std::size_t(x)) * 3;
      wrong += At(rows, 101, 50, x, y) != Pixel{rgb[2], rgb[1], rgb[0]};
    }
  EXPECT_EQ(wrong, 0);
}

TEST(ClipWindow, ClosingTheWindowLeavesTheObject) {
  PictureOwner owner;
  CClipWindow clip(nullptr, nullptr, &owner);
  ASSERT_TRUE(clip.Create(RECT{0, 0, 20, 10}));
  SendMessageA(clip.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
  norv::desktop::run_until_idle();
  EXPECT_FALSE(IsWindow(clip.window()));
  EXPECT_EQ(clip.width(), 20);
  // Destroying the window does not drop the copied rows: 20 * 3 = 60 bytes each, with no padding
  // needed.
  EXPECT_EQ(clip.bits().size(), 60u * 10u);
}

}  // namespace
}  // namespace fotrix
