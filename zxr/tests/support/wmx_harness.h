// A window display as a client sees it: zxr_mmx loaded and registered, a borderless window on
// the headless desktop (its client area is the whole window), a display bound to it and a raster
// object of the test's own. The screen depth must be chosen (NORV_SCREEN_DEPTH) before one is made.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/user.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"

namespace zxr::test {

inline std::string zxr_server_path() {
  std::string path = "C:" + (norv::test::bin_dir() / "zxr_mmx.so").string();
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

inline const char* display_window_class() {
  static const char* name = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "WmxTestWindow";
    RegisterClassA(&wc);
    return "WmxTestWindow";
  }();
  return name;
}

inline HWND make_window(int x, int y, int width, int height, HWND parent = nullptr) {
  const DWORD style = (parent != nullptr ? WS_CHILD : WS_POPUP) | WS_VISIBLE;
  return CreateWindowExA(0, display_window_class(), "", style, x, y, width, height, parent, nullptr, nullptr,
                         nullptr);
}

class WmxHarness {
 public:
  static constexpr int kLeft = 40;
  static constexpr int kTop = 30;

  WmxHarness(int width, int height, DWORD flags = 0) : width_(width), height_(height) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    module_ = LoadLibraryA(zxr_server_path().c_str());
    EXPECT_NE(module_, nullptr);
    auto registerServer = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module_, "DllRegisterServer"));
    EXPECT_EQ(registerServer(), S_OK);
    window_ = make_window(kLeft, kTop, width, height);
    EXPECT_EQ(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR, reinterpret_cast<void**>(&raster_)),
              S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_WMX, nullptr, CLSCTX_INPROC_SERVER, IID_IWMX, reinterpret_cast<void**>(&display_)),
              S_OK);
    initResult_ = display_->Initialize(window_, flags, nullptr, 1, width, height);
  }
  ~WmxHarness() {
    if (display_ != nullptr) display_->Release();
    if (raster_ != nullptr) raster_->Release();
    DestroyWindow(window_);
    FreeLibrary(module_);
    CoUninitialize();
  }
  WmxHarness(const WmxHarness&) = delete;
  WmxHarness& operator=(const WmxHarness&) = delete;

  IWMX* display() const { return display_; }
  IZXR* raster() const { return raster_; }
  HWND window() const { return window_; }
  HRESULT initResult() const { return initResult_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Composes and presents the whole display, then reads the window back (0x00RRGGBB).
  norv::desktop::Image compose_and_show() {
    const RECT whole{0, 0, width_, height_};
    EXPECT_EQ(display_->InvalidateRect(&whole), S_OK);
    EXPECT_EQ(display_->Compose(), S_OK);
    EXPECT_EQ(display_->InvalidateWindowRect(&whole), S_OK);
    EXPECT_EQ(display_->Present(), S_OK);
    return norv::desktop::capture_window(window_);
  }

 private:
  int width_;
  int height_;
  HMODULE module_ = nullptr;
  HWND window_ = nullptr;
  IZXR* raster_ = nullptr;
  IWMX* display_ = nullptr;
  HRESULT initResult_ = E_FAIL;
};

// A 24-bit picture (blue, green, red) as 0x00RRGGBB pixels, rows `stride` bytes apart.
inline std::vector<std::uint32_t> as_rgb(const std::vector<std::uint8_t>& bgr, int width, int height, int stride) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &bgr[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3];
      out[static_cast<std::size_t>(y) * width + x] = (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }
  return out;
}

// The first differing pixel and the count, or an empty string when the two agree.
inline std::string first_difference(const norv::desktop::Image& actual, const std::vector<std::uint32_t>& expected,
                                    int width, int height) {
  int differing = 0;
  std::string first;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t want = expected[static_cast<std::size_t>(y) * width + x];
      if (actual.at(x, y) != want) {
        if (differing++ == 0) {
          char text[96];
          std::snprintf(text, sizeof text, "(%d, %d): got %06X, want %06X", x, y, actual.at(x, y), want);
          first = text;
        }
      }
    }
  return differing == 0 ? std::string() : first + " and " + std::to_string(differing - 1) + " more";
}

}  // namespace zxr::test
