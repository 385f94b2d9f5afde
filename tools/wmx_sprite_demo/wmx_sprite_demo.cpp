// A window display with moving sprites: a colour backdrop, a 24-bit checkerboard, a 32-bit disc
// with soft edges and an enlarged smooth picture move for a second of frames, composed and
// presented as the suite's programs do (WM_PAINT presents the update rectangle). Then the real
// screen (ImageMagick's import of the X root window) must show the window exactly as the layer's
// own picture of the desktop does, with the checkerboard at its final place.
//
//   wmx_sprite_demo <path of zxr_mmx.so> <output folder>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/screen_check.h"
#include "win/com.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/timing.h"
#include "win/user.h"
#include "zxr/iwmx.h"


namespace {

using norv::screen_check::screenshot;

constexpr int kLeft = 60, kTop = 60, kWidth = 320, kHeight = 240;
constexpr int kFrames = 60;

IWMX* g_display = nullptr;

LRESULT CALLBACK display_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    if (g_display != nullptr) {
      g_display->InvalidateWindowRect(&paint.rcPaint);
      g_display->Present();
    }
    EndPaint(hwnd, &paint);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

void pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Pixels of the window's area that differ between the screen and the layer's picture.
long compare(const norv::desktop::Image& real, const norv::desktop::Image& ours) {
  long differing = 0;
  for (int y = kTop; y < kTop + kHeight && y < real.height; ++y)
    for (int x = kLeft; x < kLeft + kWidth && x < real.width; ++x) {
      if (real.at(x, y) == ours.at(x, y)) continue;
      if (differing++ == 0)
        std::fprintf(stderr, "first difference at (%d,%d): screen %06X, layer %06X\n", x, y, real.at(x, y),
                     ours.at(x, y));
    }
  return differing;
}

struct Pictures {
  std::vector<BYTE> checker;  // 48 x 48, 24-bit, with a spare row
  std::vector<BYTE> disc;     // 40 x 40, 32-bit premultiplied
  std::vector<BYTE> ramp;     // 32 x 32, 24-bit, with a spare row and column
};

Pictures make_pictures() {
  Pictures p;
  p.checker.assign(48 * 3 * 49, 0);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      BYTE* px = &p.checker[static_cast<std::size_t>(y * 144 + x * 3)];
      const bool light = ((x / 8) + (y / 8)) % 2 == 0;
      px[0] = light ? 255 : 40;
      px[1] = light ? 255 : 40;
      px[2] = light ? 255 : 200;
    }
  p.disc.assign(40 * 4 * 41, 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const double d = std::hypot(x - 19.5, y - 19.5);
      const int alpha = d < 16 ? 255 : d < 20 ? static_cast<int>(255 * (20 - d) / 4) : 0;
      BYTE* px = &p.disc[static_cast<std::size_t>(y * 160 + x * 4)];
      px[0] = static_cast<BYTE>(alpha);
      px[1] = static_cast<BYTE>(alpha * 30 / 255);
      px[2] = static_cast<BYTE>(alpha * 200 / 255);
      px[3] = static_cast<BYTE>(alpha * 60 / 255);
    }
  p.ramp.assign(33 * 3 * 33, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      BYTE* px = &p.ramp[static_cast<std::size_t>(y * 99 + x * 3)];
      px[0] = static_cast<BYTE>(x * 8);
      px[1] = static_cast<BYTE>(y * 8);
      px[2] = 128;
    }
  return p;
}

void move(IWMX* display, WmxSprite* sprite, LONG x, LONG y) {
  display->InvalidateSprite(sprite);
  display->SetSpritePosition(sprite, x, y);
  display->InvalidateSprite(sprite);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wmx_sprite_demo <zxr_mmx.so> <output folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[2];
  std::filesystem::create_directories(folder);
  std::string server = std::string("C:") + argv[1];
  for (char& c : server) c = c == '/' ? '\\' : c;

  if (FAILED(CoInitialize(nullptr))) return 1;
  HMODULE module = LoadLibraryA(server.c_str());
  auto registerServer =
      module ? reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module, "DllRegisterServer")) : nullptr;
  if (registerServer == nullptr || registerServer() != S_OK) {
    std::fprintf(stderr, "cannot register %s\n", server.c_str());
    return 1;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = display_proc;
  wc.lpszClassName = "WmxSpriteDemo";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "WmxSpriteDemo", "Sprites", WS_POPUP, kLeft, kTop, kWidth, kHeight, nullptr,
                                nullptr, nullptr, nullptr);
  IWMX* display = nullptr;
  if (window == nullptr || FAILED(CoCreateInstance(CLSID_WMX, nullptr, CLSCTX_INPROC_SERVER, IID_IWMX,
                                                   reinterpret_cast<void**>(&display)))) {
    std::fprintf(stderr, "cannot create the display\n");
    return 1;
  }
  if (HRESULT hr = display->Initialize(window, 0, nullptr, 1, kWidth, kHeight); hr != S_OK) {
    std::fprintf(stderr, "Initialize failed: 0x%08X\n", static_cast<unsigned>(hr));
    return 1;
  }
  g_display = display;
  ShowWindow(window, SW_SHOW);

  Pictures pictures = make_pictures();
  WmxSprite *backdrop = nullptr, *checker = nullptr, *disc = nullptr, *ramp = nullptr;
  display->CreateSprite(&backdrop, 0, 0, 0, kWidth, kHeight, 1.0f, 1.0f, WMX_FORMAT_COLOUR,
                        reinterpret_cast<BYTE*>(std::uintptr_t{0x203040}), 0, 0);
  display->CreateSprite(&ramp, 1, 200, 20, 32, 32, 2.5f, 2.5f, ZXR_FORMAT_RGB24, pictures.ramp.data(), 99,
                        WMX_SPRITE_SMOOTH);
  display->CreateSprite(&checker, 2, 10, 10, 48, 48, 1.0f, 1.0f, ZXR_FORMAT_RGB24, pictures.checker.data(), 144, 0);
  display->CreateSprite(&disc, 3, 150, 150, 40, 40, 1.0f, 1.0f, ZXR_FORMAT_ARGB32, pictures.disc.data(), 160, 0);
  const RECT whole{0, 0, kWidth, kHeight};
  display->InvalidateRect(&whole);
  display->InvalidateWindowRect(&whole);

  LONG checkerX = 10, checkerY = 10;
  for (int frame = 0; frame < kFrames; ++frame) {
    checkerX = 10 + frame * 3;
    checkerY = 10 + frame * 2;
    move(display, checker, checkerX, checkerY);
    move(display, disc, 150 - frame * 2, 150 - static_cast<LONG>(40 * std::sin(frame / 8.0)));
    move(display, ramp, 200 - frame, 20 + frame);
    display->Compose();
    display->Present();
    pump();
    Sleep(16);
  }

  // The screen catches up in its own time: screenshots until it shows the scene, or a busy
  // machine's patience has run out.
  long differing = -1;
  const DWORD started = GetTickCount();
  while (differing != 0 && GetTickCount() - started < norv::screen_check::kPatienceMs) {
    pump();
    Sleep(300);
    pump();
    const std::filesystem::path shot = folder / "screen.png";
    norv::desktop::Image real;
    if (!screenshot(shot) || !norv::desktop::load_png(shot, &real)) {
      std::fprintf(stderr, "no screenshot\n");
      return 1;
    }
    const norv::desktop::Image ours = norv::desktop::capture_desktop();
    norv::desktop::save_png(ours, folder / "layer.png");
    differing = compare(real, ours);
    // The checkerboard's dark red square at its final place, on the real screen.
    const std::uint32_t corner = real.at(kLeft + checkerX + 12, kTop + checkerY + 4);
    if (differing == 0 && corner != 0xC82828) {
      std::fprintf(stderr, "checkerboard not at its final place: %06X\n", corner);
      differing = -1;
    }
  }
  std::fprintf(stderr, "%ld differing pixels\n", differing);
  g_display = nullptr;
  display->Release();
  DestroyWindow(window);
  FreeLibrary(module);
  CoUninitialize();
  return differing == 0 ? 0 : 1;
}
