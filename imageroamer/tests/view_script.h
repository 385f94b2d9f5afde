// Runs the full-screen picture view on the headless 1024 x 768 desktop and the virtual clock
// under a script: its steps run in the view's own message loop whenever the loop has nothing
// left to do, and read the view's state through its window.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "roamer_fixture.h"
#include "view/picture_view.h"
#include "view/view_record.h"

namespace imageroamer::test {

inline const bool g_virtual_clock = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

inline constexpr LONG kW = 1024;
inline constexpr LONG kH = 768;

// One step of a script: `run` answers false while what it waits for has not come. A step that
// injects input yields, so that the loop takes the input before the next step runs.
struct Step {
  std::function<bool(PictureView&)> run;
  bool yields = false;
};
inline Step Do(std::function<void(PictureView&)> act) {
  return {[act](PictureView& view) { act(view); return true; }, true};
}
inline Step Check(std::function<void(PictureView&)> check) {
  return {[check](PictureView& view) { check(view); return true; }, false};
}
inline Step Until(std::function<bool(PictureView&)> condition) { return {std::move(condition), false}; }

inline WmxSpriteInfoEx Info(PictureView& view, WmxSprite* sprite) {
  WmxSpriteInfoEx info{};
  view.display->GetSpriteInfoEx(sprite, &info);
  return info;
}

inline void ScreenClick(LONG x, LONG y, int button = 0) {
  norv::desktop::mouse_move(x, y);
  norv::desktop::mouse_down(x, y, button);
  norv::desktop::mouse_up(x, y, button);
}
inline void ScreenDoubleClick(LONG x, LONG y, int button = 0) {
  ScreenClick(x, y, button);
  norv::desktop::mouse_down(x, y, button);
  norv::desktop::mouse_up(x, y, button);
}
inline void ScreenDrag(LONG x0, LONG y0, LONG x1, LONG y1, int button) {
  norv::desktop::mouse_move(x0, y0);
  norv::desktop::mouse_down(x0, y0, button);
  norv::desktop::mouse_move(x1, y1);
  norv::desktop::mouse_up(x1, y1, button);
}

// The screen's colour near a point, as 0xRRGGBB with each channel within 24 of the expected.
inline bool Near(std::uint32_t colour, std::uint32_t expected) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((colour >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 24) return false;
  return true;
}
inline std::uint32_t ScreenAt(LONG x, LONG y) { return norv::desktop::capture_desktop().at(x, y); }

// A point of button `i` of the button panel right of its label.
inline POINT ButtonPoint(int i) { return {kW - 144 + 120, 44 + kButtonPitch * i + 11}; }

class PictureViewTest : public RoamerFixture {
 protected:
  // A picture of one colour (#RRGGBB) at a Windows path on drive D:.
  std::string Picture(const std::string& name, int width, int height, const std::string& colour) {
    const fs::path file = drive_ / name;
    EXPECT_EQ(norv::test::run_tool({"convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                                    "xc:" + colour, "BMP3:" + file.string()}),
              0);
    return "D:\\" + name;
  }

  // Callbacks stepping through `paths` like the browser: next and previous move (an empty path
  // past either end), peek tells the one after without moving.
  PictureViewCallbacks Walk(std::vector<std::string> paths) {
    paths_ = std::move(paths);
    at_ = 0;
    auto fill = [](char* out, const std::string& path) { std::snprintf(out, MAX_PATH, "%s", path.c_str()); };
    PictureViewCallbacks callbacks;
    callbacks.next = [this, fill](char* out) {
      ++nexts_;
      ++at_;
      fill(out, at_ < int(paths_.size()) ? paths_[std::size_t(at_)] : "");
    };
    callbacks.previous = [this, fill](char* out) {
      --at_;
      fill(out, at_ >= 0 && at_ < int(paths_.size()) ? paths_[std::size_t(at_)] : "");
    };
    callbacks.peek = [this, fill](char* out) {
      fill(out, at_ + 1 < int(paths_.size()) ? paths_[std::size_t(at_ + 1)] : "");
    };
    return callbacks;
  }

  // Runs the view on `path` with the script; Escape ends it after the last step.
  DWORD Run(const std::string& path, DWORD options, std::vector<Step> steps,
            const PictureViewCallbacks* callbacks = nullptr) {
    std::size_t next = 0;
    bool escaped = false;
    norv::desktop::set_idle_hook([&](const norv::desktop::IdleLoop& loop) {
      if (loop.depth != 0) return;
      HWND window = FindWindowA(kPictureViewClass, nullptr);
      if (window == nullptr || !IsWindowVisible(window)) return;
      auto* view = reinterpret_cast<PictureView*>(GetWindowLongPtrA(window, GWL_USERDATA));
      while (next < steps.size()) {
        if (!steps[next].run(*view)) return;
        if (steps[next++].yields) return;
      }
      if (!escaped) {
        escaped = true;
        norv::desktop::key_press(VK_ESCAPE);
      }
    });
    const DWORD result = RunPictureView(path.c_str(), options, callbacks);
    norv::desktop::set_idle_hook({});
    steps_done_ = next;
    return result;
  }

  std::vector<std::string> paths_;
  int at_ = 0;
  int nexts_ = 0;
  std::size_t steps_done_ = 0;
};

}  // namespace imageroamer::test
