/*
 * Opens the play mode with the display layer's own CreatePrimarySurface and GetBackBuffer, so
 * tests run on surfaces made by the code under test. Failed steps show up as test expectations,
 * and the accessors lend pointers that the object keeps and releases.
 */
#pragma once
// A full-screen 640 x 480 play mode on the layer's display: the DirectDraw object, the flippable
// primary and its back buffer.

#include <gtest/gtest.h>

#include "display/surfaces.h"
#include "win/ddraw.h"
#include "win/user.h"

namespace vireo::test {

class PlayScreen {
 public:
  explicit PlayScreen(int depth, DWORD refresh = 0) {
    EXPECT_EQ(DirectDrawCreate(nullptr, &ddraw_, nullptr), DD_OK);
    // The second interface is needed because its SetDisplayMode takes a refresh rate; 0 leaves the
    // rate to the driver.
    EXPECT_EQ(ddraw_->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&ddraw2_)), S_OK);
    EXPECT_EQ(ddraw_->SetCooperativeLevel(GetDesktopWindow(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    // A depth of 15 is requested as a 16-bit mode.
    EXPECT_EQ(ddraw2_->SetDisplayMode(640, 480, DWORD(depth == 15 ? 16 : depth), refresh, 0), DD_OK);
    EXPECT_EQ(CreatePrimarySurface(ddraw_, &primary_), S_OK);
    if (primary_) {
      EXPECT_EQ(GetBackBuffer(primary_, &back_), S_OK);
    }
  }
  ~PlayScreen() {
    // Surfaces are released before the mode is restored and the DirectDraw object goes.
    if (back_) back_->Release();
    if (primary_) primary_->Release();
    ddraw2_->Release();
    ddraw_->RestoreDisplayMode();
    ddraw_->Release();
  }
  PlayScreen(const PlayScreen&) = delete;
  PlayScreen& operator=(const PlayScreen&) = delete;

  IDirectDraw* ddraw() const { return ddraw_; }
  IDirectDrawSurface* primary() const { return primary_; }
  IDirectDrawSurface* back() const { return back_; }

 private:
  IDirectDraw* ddraw_ = nullptr;
  IDirectDraw2* ddraw2_ = nullptr;
  IDirectDrawSurface* primary_ = nullptr;
  IDirectDrawSurface* back_ = nullptr;
};

}  // namespace vireo::test
