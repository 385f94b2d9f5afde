// Exclusive full screen on the SDL2 display (under Xvfb): a 640x480 8-bit mode with a test
// pattern of four palette colours fills the real X screen, scaled with its aspect kept; after
// RestoreDisplayMode the desktop shows again. Screenshots are taken with ImageMagick's import.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/screen_check.h"
#include "win/ddraw.h"
#include "win/timing.h"
#include "win/user.h"

namespace {

using norv::screen_check::pump_messages_for;

bool screenshot(const std::filesystem::path& file, norv::desktop::Image* image) {
  return norv::screen_check::screenshot(file) && norv::desktop::load_png(file, image);
}

struct Probe {
  int x, y;
  std::uint32_t colour;
};

// The quadrants' centres on the screen, wherever the scaled frame lies.
std::vector<Probe> probes(int screen_width, int screen_height) {
  double scale = std::min(screen_width / 640.0, screen_height / 480.0);
  int left = int((screen_width - 640 * scale) / 2), top = int((screen_height - 480 * scale) / 2);
  auto at = [&](int x, int y, std::uint32_t colour) { return Probe{left + int(x * scale), top + int(y * scale), colour}; };
  return {at(160, 120, 0xFF0000), at(480, 120, 0x00FF00), at(160, 360, 0x0000FF), at(480, 360, 0xFFFFFF)};
}

int fail(const char* message) {
  std::fprintf(stderr, "ddraw_sdl_check: %s\n", message);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(folder);
  // The program's window: its thread is the one that talks to SDL.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Player";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "Player", "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOW);
  pump_messages_for(200);

  IDirectDraw* ddraw = nullptr;
  if (DirectDrawCreate(nullptr, &ddraw, nullptr) != DD_OK) return fail("DirectDrawCreate");
  if (ddraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) != DD_OK) return fail("cooperative level");
  if (ddraw->SetDisplayMode(640, 480, 8) != DD_OK) return fail("SetDisplayMode");
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  desc.dwBackBufferCount = 1;
  IDirectDrawSurface* front = nullptr;
  IDirectDrawSurface* back = nullptr;
  if (ddraw->CreateSurface(&desc, &front, nullptr) != DD_OK) return fail("CreateSurface");
  DDSCAPS caps{DDSCAPS_BACKBUFFER};
  if (front->GetAttachedSurface(&caps, &back) != DD_OK) return fail("GetAttachedSurface");
  PALETTEENTRY entries[256]{};
  entries[1] = {255, 0, 0, 0};
  entries[2] = {0, 255, 0, 0};
  entries[3] = {0, 0, 255, 0};
  entries[4] = {255, 255, 255, 0};
  IDirectDrawPalette* palette = nullptr;
  if (ddraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr) != DD_OK) return fail("palette");
  front->SetPalette(palette);
  desc = DDSURFACEDESC{};
  desc.dwSize = sizeof desc;
  if (back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return fail("Lock");
  auto* rows = static_cast<std::uint8_t*>(desc.lpSurface);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) rows[y * desc.lPitch + x] = std::uint8_t(1 + (x >= 320) + 2 * (y >= 240));
  back->Unlock(nullptr);
  if (front->Flip(nullptr, DDFLIP_WAIT) != DD_OK) return fail("Flip");

  // The screen shows the pattern once the X server has caught up, and the desktop again after the
  // mode is restored.
  norv::desktop::Image shot;
  bool no_screenshot = false;
  auto screen_shows = [&](const std::filesystem::path& file, bool pattern) {
    return [&, file, pattern] {
      if (!screenshot(file, &shot)) return no_screenshot = true;
      for (const Probe& p : probes(shot.width, shot.height))
        if (((shot.at(p.x, p.y) & 0xFFFFFF) == p.colour) != pattern) return false;
      return true;
    };
  };
  const bool shown = norv::screen_check::pump_messages_until(screen_shows(folder / "full-screen.png", true));
  if (no_screenshot) return fail("screenshot");
  if (!shown) return fail("the test pattern is not on the screen");

  ddraw->RestoreDisplayMode();
  const bool gone = norv::screen_check::pump_messages_until(screen_shows(folder / "desktop.png", false));
  if (no_screenshot) return fail("screenshot");
  if (!gone) return fail("the desktop did not come back");
  palette->Release();
  back->Release();
  front->Release();
  ddraw->Release();
  DestroyWindow(window);
  std::puts("ddraw_sdl_check: full screen shown and left");
  return 0;
}
