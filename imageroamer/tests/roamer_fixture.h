// The picture browser started in this process on the headless desktop, as its installer would
// leave it: the servers of the program folder registered, HKLM naming the program folder (which
// holds the art), drive D: mapped to a fresh folder of pictures. Input goes in at window
// coordinates (the window opens at the screen's top-left corner).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "program/roamer_app.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace imageroamer::test {

namespace fs = std::filesystem;

inline std::string WindowsPath(const fs::path& host) {
  std::string text = "C:" + host.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

inline void SetSuiteValue(const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(key);
}

// A small JPEG drawn by ImageMagick.
inline void MakePicture(const fs::path& path, const std::string& colour = "red") {
  fs::create_directories(path.parent_path());
  ASSERT_EQ(norv::test::run_tool({"convert", "-size", "64x48", "xc:" + colour, path.string()}), 0) << path;
}

class RoamerFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* server : {"zxr_mmx.so", "pixvert2.so", "rvx.so", "binlook.so", "ctlkit2.so"}) {
      const std::string regsvr32 = (norv::test::bin_dir() / "regsvr32").string();
      ASSERT_EQ(norv::test::run_tool({regsvr32, "/s", (norv::test::bin_dir() / server).string()}), 0) << server;
    }
  }

  void SetUp() override {
    drive_ = norv::test::fresh_dir("imageroamer-drive");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
    SetSuiteValue("ImageRoamer", WindowsPath(norv::test::bin_dir()) + "\\ImageRoamer.exe");
    // Every test starts as the program's first start.
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    home_ = fs::current_path();
  }

  void TearDown() override {
    app_.Shutdown();
    fs::current_path(home_);
    norv::desktop::set_message_box_answer({});
    norv::desktop::set_modal_dialog_hook({});
    unsetenv("NORV_DRIVE_D");
  }

  // Starts the program on a command line; the start must reach the message loop.
  void Start(const std::string& command_line) {
    ASSERT_TRUE(app_.Start(GetModuleHandleA(nullptr), command_line));
    norv::desktop::run_until_idle();
  }

  POINT Screen(LONG x, LONG y) const {
    RECT window{};
    GetWindowRect(app_.main_window, &window);
    return {window.left + x, window.top + y};
  }
  void Click(LONG x, LONG y) {
    const POINT at = Screen(x, y);
    norv::desktop::mouse_move(at.x, at.y);
    norv::desktop::mouse_down(at.x, at.y);
    norv::desktop::mouse_up(at.x, at.y);
    norv::desktop::run_until_idle();
  }
  void Drag(LONG x0, LONG y0, LONG x1, LONG y1) {
    const POINT from = Screen(x0, y0);
    const POINT to = Screen(x1, y1);
    norv::desktop::mouse_move(from.x, from.y);
    norv::desktop::mouse_down(from.x, from.y);
    norv::desktop::mouse_move((from.x + to.x) / 2, (from.y + to.y) / 2);
    norv::desktop::mouse_move(to.x, to.y);
    norv::desktop::mouse_up(to.x, to.y);
    norv::desktop::run_until_idle();
  }
  void Key(int vk) {
    norv::desktop::key_press(vk);
    norv::desktop::run_until_idle();
  }

  // The middle of a strip's cell, in window coordinates.
  static POINT Centre(const ButtonStrip& strip, int cell) {
    const RECT r = strip.CellRect(cell);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void ClickCell(const ButtonStrip& strip, int cell) {
    const POINT c = Centre(strip, cell);
    Click(c.x, c.y);
  }

  std::string Folder() {
    BinBrowserState state{};
    app_.browser->GetState(&state);
    return state.folder != nullptr ? state.folder : "";
  }

  // The colour the window shows at the middle of an item's tile.
  std::uint32_t TileColour(const std::string& name) {
    BinItem* item = nullptr;
    app_.browser->FindItem(&item, name.c_str());
    BinItemPosition position{};
    app_.browser->GetItemPosition(item, &position);
    BinLayout layout{};
    app_.browser->GetLayout(&layout);
    app_.browser->Update();
    const norv::desktop::Image image = norv::desktop::capture_window(app_.main_window);
    return image.at(kBinLeft + position.x + layout.scrollX + 32, kBinTop + position.y + layout.scrollY + 24);
  }
  // Serves the window until the item's picon (made on the browser's own thread) shows a colour
  // close to `colour` (0xRRGGBB).
  bool WaitForPicon(const std::string& name, std::uint32_t colour) {
    auto close = [](std::uint32_t a, std::uint32_t b) {
      for (int shift : {0, 8, 16}) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > 24 || d < -24) return false;
      }
      return true;
    };
    for (int i = 0; i < 4000; ++i) {
      norv::desktop::run_until_idle();
      if (close(TileColour(name), colour)) return true;
      Sleep(5);
    }
    return false;
  }

  RECT WindowRect() const {
    RECT r{};
    GetWindowRect(app_.main_window, &r);
    return r;
  }
  RECT BinRect() const {
    RECT r{};
    GetWindowRect(app_.bin_window, &r);
    POINT corner{r.left, r.top};
    ScreenToClient(app_.main_window, &corner);
    return {corner.x, corner.y, corner.x + (r.right - r.left), corner.y + (r.bottom - r.top)};
  }

  RoamerApp app_;
  fs::path drive_;
  fs::path home_;
};

}  // namespace imageroamer::test
