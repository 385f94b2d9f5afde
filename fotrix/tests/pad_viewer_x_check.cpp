// The snapshot pad with three snaps and the picture viewer showing a picture, on the SDL2 display
// under Xvfb: the X screen must show, where each window is, the same picture as the same steps on
// the headless desktop. Arguments: the output folder, then (for the X run) the headless folder.
// With NORV_DISPLAY=headless the check runs the steps and leaves the two windows' pictures; under
// X it compares the screen with them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "norv/desktop_test.h"
#include "norv/headless_twin.h"
#include "norv/run_program.h"
#include "norv/screen_check.h"
#include "picture_viewer_fakes.h"
#include "snap_pad_fakes.h"
#include "win/com.h"
#include "win/module.h"

namespace fs = std::filesystem;

namespace {

// Pixels may differ by a small step per channel (a display may round a colour); the count of
// pixels beyond that must stay under a thousandth of the window.
constexpr int kChannelStep = 8;
// The viewer stands below the pad, clear of it.
constexpr int kViewerX = 40, kViewerY = 320;

int Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  return 1;
}

struct Shown {
  HWND pad = nullptr;
  HWND viewer = nullptr;
};

RECT ScreenRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

// The part of `screen` at `rect` against a window's own picture: the count of differing pixels,
// or -1 when the screen does not hold the rectangle.
long Differing(const norv::desktop::Image& screen, const RECT& rect, const norv::desktop::Image& window) {
  if (rect.left < 0 || rect.top < 0 || rect.left + window.width > screen.width ||
      rect.top + window.height > screen.height)
    return -1;
  long differing = 0;
  for (int y = 0; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x) {
      const auto p = screen.at(rect.left + x, rect.top + y), q = window.at(x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > kChannelStep) {
          ++differing;
          break;
        }
    }
  return differing;
}

// Whether the pad's picture shows each snap's colour (its picons have been loaded).
bool PiconsShown(HWND pad) {
  const norv::desktop::Image picture = norv::desktop::capture_window(pad);
  // Each snap's one channel, give or take the scaler's rounding.
  for (const int shift : {16, 8, 0}) {
    long count = 0;
    for (const std::uint32_t pixel : picture.pixels) {
      bool only_this = true;
      for (const int other : {16, 8, 0}) {
        const int level = int((pixel >> other) & 0xFF);
        only_this = only_this && (other == shift ? level > 0xD0 : level < 0x30);
      }
      count += only_this;
    }
    if (count < 500) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Fail("usage: pad_viewer_x_check FOLDER [HEADLESS_FOLDER]");
  const fs::path folder = argv[1];
  fs::remove_all(folder / "install");
  fs::create_directories(folder / "install" / "panels" / "other");
  const fs::path bin = NORV_BIN_DIR;
  fs::copy_file(bin / "panels" / "other" / "SPFotrix.pnl", folder / "install" / "panels" / "other" / "SPFotrix.pnl");
  for (const char* server : {"binsrv2.so", "../tests/rvx_test_look.so", "ctlkit2.so", "pixvert2.so"})
    if (!norv::run_program({(bin / "regsvr32").string(), "/s", (bin / server).string()}))
      return Fail(std::string("cannot register ") + server);
  if (CoInitialize(nullptr) != S_OK) return Fail("no COM");

  // Three snaps of their own colours, the pad shown over them.
  fotrix::test::FakeControl control;
  fotrix::SnapPad pad(nullptr, control, (folder / "install").string() + "/");
  const struct {
    int width, height;
    std::uint8_t blue, green, red;
  } snaps[] = {{640, 480, 0, 0, 0xF0}, {480, 640, 0, 0xF0, 0}, {1000, 200, 0xF0, 0, 0}};
  for (const auto& snap : snaps) {
    pad.set_raw_file_saved(false);
    pad.FilePicture(fotrix::test::Picture(snap.width, snap.height, snap.blue, snap.green, snap.red));
    pad.PictureHandled();
  }
  if (!pad.Create(GetModuleHandleA(nullptr))) return Fail("the pad does not open");

  // The viewer with a picture, moved below the pad.
  fotrix::test::FakeUI ui;
  ui.settings.width = 320;
  ui.settings.height = 200;
  ui.picture = fotrix::test::MakePicture(320, 200, RGB(0x30, 0x90, 0x60));
  fotrix::PictureViewer viewer(fotrix::PictureViewer::kStill);
  if (!viewer.Create(ui, GetModuleHandleA(nullptr))) return Fail("the viewer does not open");
  viewer.Refresh();
  SetWindowPos(viewer.window(), nullptr, kViewerX, kViewerY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(pad.background_window(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);

  if (!norv::screen_check::pump_messages_until([&] { return PiconsShown(pad.background_window()); })) {
    fs::create_directories(folder);
    norv::desktop::save_png(norv::desktop::capture_window(pad.background_window()), folder / "pad_without_picons.png");
    return Fail("the pad's picons never showed (see pad_without_picons.png)");
  }
  norv::screen_check::pump_messages_for(200);
  const Shown shown{pad.background_window(), viewer.window()};

  int status = 0;
  if (norv::headless_twin::is_twin()) {
    fs::create_directories(folder);
    if (!norv::desktop::save_png(norv::desktop::capture_window(shown.pad), folder / "pad.png") ||
        !norv::desktop::save_png(norv::desktop::capture_window(shown.viewer), folder / "viewer.png"))
      status = Fail("cannot write the headless pictures");
  } else if (argc < 3) {
    status = Fail("the X run needs the headless folder");
  } else {
    norv::desktop::Image wanted_pad, wanted_viewer;
    if (!norv::desktop::load_png(fs::path(argv[2]) / "pad.png", &wanted_pad) ||
        !norv::desktop::load_png(fs::path(argv[2]) / "viewer.png", &wanted_viewer))
      return Fail("cannot read the headless pictures");
    if (!norv::screen_check::wait_for_own_window()) return Fail("no window on the X screen");
    long differing = -1;
    const long allowed = (long(wanted_pad.width) * wanted_pad.height + long(wanted_viewer.width) * wanted_viewer.height) / 1000;
    norv::screen_check::pump_messages_until([&] {
      norv::desktop::Image real;
      if (!norv::headless_twin::take_screenshot(folder / "screen.png", &real)) {
        differing = -2;
        return true;
      }
      const long pad_differing = Differing(real, ScreenRect(shown.pad), wanted_pad);
      const long viewer_differing = Differing(real, ScreenRect(shown.viewer), wanted_viewer);
      differing = pad_differing < 0 || viewer_differing < 0 ? -1 : pad_differing + viewer_differing;
      return differing >= 0 && differing <= allowed;
    });
    std::fprintf(stderr, "%ld pixels differ\n", differing);
    if (differing < 0 || differing > allowed) status = Fail("the screen does not show the headless pictures");
  }
  if (ui.picture != nullptr) ui.picture->Release();
  ui.picture = nullptr;
  return status;
}
