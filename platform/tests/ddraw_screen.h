// A full-screen 640x480 DirectDraw display for the layer's DirectDraw tests, and the frames it
// captured.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/ddraw_test.h"
#include "norv/desktop_test.h"
#include "win/ddraw.h"
#include "win/user.h"

namespace norv::test {

inline DDSURFACEDESC blank_desc() {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  return desc;
}

// A full-screen exclusive DirectDraw object in the given 640x480 mode with a flippable primary.
struct FullScreen {
  IDirectDraw* ddraw = nullptr;
  IDirectDrawSurface* front = nullptr;
  IDirectDrawSurface* back = nullptr;

  explicit FullScreen(DWORD depth) {
    EXPECT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
    EXPECT_EQ(ddraw->SetCooperativeLevel(GetDesktopWindow(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    EXPECT_EQ(ddraw->SetDisplayMode(640, 480, depth), DD_OK);
    DDSURFACEDESC desc = blank_desc();
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    EXPECT_EQ(ddraw->CreateSurface(&desc, &front, nullptr), DD_OK);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    EXPECT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
  }
  ~FullScreen() {
    if (back) back->Release();
    if (front) front->Release();
    ddraw->Release();
  }
};

// The frames captured into `folder`, in the order they were shown, once all are written.
inline std::vector<std::filesystem::path> captured(const std::filesystem::path& folder) {
  norv::ddraw::wait_for_captured_frames();
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The time a captured frame was shown, in microseconds, from its file name.
inline long long shown_at_us(const std::filesystem::path& frame) {
  return std::stoll(frame.stem().string().substr(12));
}

// Whether a captured frame is white down to row `white_rows` and black below (both edges).
inline ::testing::AssertionResult white_down_to(const std::filesystem::path& frame, int white_rows) {
  norv::desktop::Image image;
  if (!norv::desktop::load_png(frame, &image)) return ::testing::AssertionFailure() << "no frame " << frame;
  for (int y = 0; y < 480; ++y)
    for (int x : {0, 639}) {
      const std::uint32_t expected = y < white_rows ? 0xFFFFFFu : 0;
      if (image.at(x, y) != expected)
        return ::testing::AssertionFailure() << frame.filename() << " (" << x << "," << y << ") is " << std::hex
                                             << image.at(x, y) << ", not " << expected;
    }
  return ::testing::AssertionSuccess();
}

// Writes rows [first, first + count) of a locked 640-wide 16-bit surface white.
inline void write_white_rows(const DDSURFACEDESC& locked, int first, int count) {
  for (int y = first; y < first + count; ++y)
    std::memset(static_cast<std::uint8_t*>(locked.lpSurface) + y * locked.lPitch, 0xFF, 640 * 2);
}

constexpr long long kFieldUs = 16'667;  // at 60 Hz

}  // namespace norv::test
