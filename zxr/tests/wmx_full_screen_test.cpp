// The full-screen switch of the window display through DirectDraw and back, on the headless
// desktop: the display takes the exclusive level and sets the mode, what it composes reaches
// the primary surface (the flipped frames NORV_CAPTURE records) as well as its window, whole or
// tile by tile, and switching back gives the desktop its mode, the level and window-only
// presentation back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "norv/ddraw_test.h"
#include "support/wmx_harness.h"
#include "support/wmx_scene.h"
#include "win/ddraw.h"

namespace {

using zxr::test::WmxHarness;

constexpr LONG kWidth = 200;
constexpr LONG kHeight = 150;

// A DirectDraw object of the test's own, to look at the mode and the cooperative level.
class Probe {
 public:
  Probe() {
    EXPECT_EQ(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw2,
                               reinterpret_cast<void**>(&ddraw_)),
              S_OK);
    EXPECT_EQ(ddraw_->Initialize(nullptr), DD_OK);
  }
  ~Probe() { ddraw_->Release(); }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  DDSURFACEDESC mode() const {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(ddraw_->GetDisplayMode(&desc), DD_OK);
    return desc;
  }
  // Whether this object could take the exclusive level now (it gives it back at once).
  bool can_take_exclusive(HWND window) const {
    const HRESULT hr = ddraw_->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    if (hr == DD_OK) ddraw_->SetCooperativeLevel(window, DDSCL_NORMAL);
    return hr == DD_OK;
  }

 private:
  IDirectDraw2* ddraw_ = nullptr;
};

std::vector<std::filesystem::path> captured(const std::filesystem::path& folder) {
  norv::ddraw::wait_for_captured_frames();
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The reference picture as a surface of `bits` per pixel shows it: 16-bit surfaces keep the top
// 5, 6 and 5 bits of the channels, shown with the top bits repeated below.
std::vector<std::uint32_t> as_shown(const std::vector<std::uint32_t>& rgb, DWORD bits) {
  if (bits != 16) return rgb;
  auto keep = [](std::uint32_t c, int width) {
    const std::uint32_t v = c >> (8 - width);
    return (v << (8 - width)) | (v >> (2 * width - 8));
  };
  std::vector<std::uint32_t> out(rgb.size());
  for (std::size_t i = 0; i < rgb.size(); ++i)
    out[i] = (keep((rgb[i] >> 16) & 0xFF, 5) << 16) | (keep((rgb[i] >> 8) & 0xFF, 6) << 8) | keep(rgb[i] & 0xFF, 5);
  return out;
}

std::vector<std::uint32_t> painted(WmxHarness& h, const zxr::test::Scene& scene) {
  LONG stride = 0;
  const std::vector<BYTE> picture = zxr::test::paint_reference(h.raster(), scene, stride);
  return zxr::test::as_rgb(picture, kWidth, kHeight, stride);
}

// The part of a full-screen frame where the display window lies.
norv::desktop::Image window_part(const norv::desktop::Image& frame) {
  norv::desktop::Image part{kWidth, kHeight, {}};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) part.pixels.push_back(frame.at(WmxHarness::kLeft + x, WmxHarness::kTop + y));
  return part;
}

TEST(WmxFullScreen, SwitchThroughDirectDrawAndBack) {
  const struct {
    LONG pixelType;
    DWORD bits;
  } cases[] = {{2, 32}, {5, 16}, {1, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pixel type " << c.pixelType);
    const std::filesystem::path folder = norv::test::fresh_dir("capture");
    setenv("NORV_CAPTURE", folder.c_str(), 1);
    WmxHarness h(kWidth, kHeight);
    ASSERT_EQ(h.initResult(), S_OK);
    Probe probe;
    const DDSURFACEDESC desktop = probe.mode();
    IWMX* d = h.display();

    std::mt19937 rng(static_cast<unsigned>(c.pixelType));
    zxr::test::Scene scene = zxr::test::random_scene(rng, kWidth, kHeight);
    zxr::test::add_backdrop(scene, 0x405060);
    zxr::test::build_on(d, scene);
    const auto reference = painted(h, scene);

    ASSERT_EQ(d->SetFullScreen(1, c.pixelType, 640, 480), S_OK);
    const DDSURFACEDESC full = probe.mode();
    EXPECT_EQ(full.dwWidth, 640u);
    EXPECT_EQ(full.dwHeight, 480u);
    EXPECT_EQ(full.ddpfPixelFormat.dwRGBBitCount, c.bits);
    EXPECT_FALSE(probe.can_take_exclusive(h.window())) << "the display holds the exclusive level";
    EXPECT_EQ(d->SetFullScreen(1, c.pixelType, 640, 480), S_OK) << "already full screen: only the depth is read";

    // Composed and presented: in the window, and on the primary surface as one flipped frame.
    EXPECT_EQ(zxr::test::first_difference(h.compose_and_show(), reference, kWidth, kHeight), "");
    std::vector<std::filesystem::path> frames = captured(folder);
    ASSERT_EQ(frames.size(), 1u);
    norv::desktop::Image frame;
    ASSERT_TRUE(norv::desktop::load_png(frames[0], &frame));
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    EXPECT_EQ(zxr::test::first_difference(window_part(frame), as_shown(reference, c.bits), kWidth, kHeight), "");
    EXPECT_EQ(frame.at(WmxHarness::kLeft - 1, WmxHarness::kTop), 0u) << "nothing beside the window";
    EXPECT_EQ(frame.at(WmxHarness::kLeft + kWidth, WmxHarness::kTop + kHeight), 0u);

    // A part presented alone: the next frame still holds the whole picture.
    const RECT corner{0, 0, 16, 16};
    ASSERT_EQ(d->InvalidateWindowRect(&corner), S_OK);
    ASSERT_EQ(d->Present(), S_OK);
    frames = captured(folder);
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_TRUE(norv::desktop::load_png(frames[1], &frame));
    EXPECT_EQ(zxr::test::first_difference(window_part(frame), as_shown(reference, c.bits), kWidth, kHeight), "");

    // Back to the desktop: its mode, the level free again, and presentation in the window only.
    ASSERT_EQ(d->SetFullScreen(0, c.pixelType, 640, 480), S_OK);
    const DDSURFACEDESC back = probe.mode();
    EXPECT_EQ(back.dwWidth, desktop.dwWidth);
    EXPECT_EQ(back.dwHeight, desktop.dwHeight);
    EXPECT_EQ(back.ddpfPixelFormat.dwRGBBitCount, desktop.ddpfPixelFormat.dwRGBBitCount);
    EXPECT_TRUE(probe.can_take_exclusive(h.window()));
    zxr::test::SpriteSpec& moved = scene.sprites.back();
    ASSERT_EQ(d->InvalidateSprite(moved.handle), S_OK);
    moved.x += 7;
    ASSERT_EQ(d->SetSpritePosition(moved.handle, moved.x, moved.y), S_OK);
    moved.subX = moved.subY = 0.0f;
    ASSERT_EQ(d->InvalidateSprite(moved.handle), S_OK);
    const auto moved_reference = painted(h, scene);
    EXPECT_EQ(zxr::test::first_difference(h.compose_and_show(), moved_reference, kWidth, kHeight), "");
    EXPECT_EQ(captured(folder).size(), 2u) << "no frame is flipped outside full screen";
    unsetenv("NORV_CAPTURE");
  }
}

// Tile by tile (asked for, or on a palette screen): each tile reaches the primary surface as
// composed, before a palette screen's dithering, and the frame holds the whole picture.
void expect_tiles_on_primary(bool paletteScreen) {
  const std::filesystem::path folder = norv::test::fresh_dir("capture");
  setenv("NORV_CAPTURE", folder.c_str(), 1);
  WmxHarness h(kWidth, kHeight, WMX_INIT_TILES);
  ASSERT_EQ(h.initResult(), S_OK);
  IWMX* d = h.display();
  std::mt19937 rng(31);
  zxr::test::Scene scene = zxr::test::random_scene(rng, kWidth, kHeight);
  zxr::test::add_backdrop(scene, 0x405060);
  zxr::test::build_on(d, scene);
  ASSERT_EQ(d->SetFullScreen(1, 2, 640, 480), S_OK);
  const RECT whole{0, 0, kWidth, kHeight};
  ASSERT_EQ(d->InvalidateWindowRect(&whole), S_OK);
  ASSERT_EQ(d->Present(), S_OK);
  const std::vector<std::filesystem::path> frames = captured(folder);
  ASSERT_EQ(frames.size(), 1u);
  norv::desktop::Image frame;
  ASSERT_TRUE(norv::desktop::load_png(frames[0], &frame));
  EXPECT_EQ(zxr::test::first_difference(window_part(frame), painted(h, scene), kWidth, kHeight), "");
  // The window itself shows the palette's colours there.
  const std::string window_difference = zxr::test::first_difference(
      norv::desktop::capture_window(h.window()), painted(h, scene), kWidth, kHeight);
  EXPECT_EQ(window_difference.empty(), !paletteScreen);
  ASSERT_EQ(d->SetFullScreen(0, 2, 640, 480), S_OK);
  unsetenv("NORV_CAPTURE");
}

TEST(WmxFullScreen, TilesReachThePrimaryAsComposed) { expect_tiles_on_primary(false); }

TEST(WmxFullScreen, PaletteScreenTilesReachThePrimaryUndithered) {
  ASSERT_EQ(setenv("NORV_SCREEN_DEPTH", "8", 1), 0);
  expect_tiles_on_primary(true);
}

}  // namespace
