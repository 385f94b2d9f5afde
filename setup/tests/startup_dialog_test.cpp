// The installer's start-up dialog: its text and its bar, stepped once before each server the
// installer registers, drawn as it steps, standing while the start-up works and gone once the
// window is shown or the start-up has failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "setup/installer_program.h"
#include "setup/startup_dialog.h"
#include "support/installer_medium.h"
#include "support/windows_path.h"
#include "win/commctrl.h"
#include "win/file.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/user_dialog.h"

namespace {

namespace fs = std::filesystem;
using setup::test::WindowsPath;

constexpr char kStartupText[] = "Please wait while setup begins.";

// The shown start-up dialog, found by its text, or null.
HWND FindStartupDialog() {
  for (HWND window = FindWindowExA(nullptr, nullptr, "#32770", nullptr); window != nullptr;
       window = FindWindowExA(nullptr, window, "#32770", nullptr)) {
    char text[64] = {};
    GetDlgItemTextA(window, setup::kStartupTextId, text, sizeof text);
    if (IsWindowVisible(window) && std::string(text) == kStartupText) return window;
  }
  return nullptr;
}

int Position(HWND dialog) {
  return int(SendMessageA(GetDlgItem(dialog, setup::kStartupProgressId), PBM_GETPOS, 0, 0));
}

// How much of the bar's middle row is lit, in its pixels, and whether the text's line holds
// anything darker than the dialog's face.
struct Drawn {
  int lit = 0;
  bool text_drawn = false;
};

Drawn Capture(HWND dialog) {
  norv::desktop::Image image = norv::desktop::capture_window(dialog);
  RECT frame{}, bar{}, text{};
  GetWindowRect(dialog, &frame);
  GetWindowRect(GetDlgItem(dialog, setup::kStartupProgressId), &bar);
  GetWindowRect(GetDlgItem(dialog, setup::kStartupTextId), &text);
  auto rgb = [](COLORREF colour) {
    return (std::uint32_t(GetRValue(colour)) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
  };
  const std::uint32_t lit = rgb(GetSysColor(COLOR_HIGHLIGHT)), face = rgb(GetSysColor(COLOR_BTNFACE));
  Drawn drawn;
  const int bar_row = (bar.top + bar.bottom) / 2 - frame.top;
  for (int x = bar.left - frame.left; x < bar.right - frame.left; ++x) drawn.lit += image.at(x, bar_row) == lit;
  for (int y = text.top - frame.top; y < text.bottom - frame.top; ++y)
    for (int x = text.left - frame.left; x < text.right - frame.left; ++x)
      if (image.at(x, y) != face && (image.at(x, y) & 0xFF) < 0x80) drawn.text_drawn = true;
  return drawn;
}

TEST(StartupDialog, ShowsItsTextAndDrawsEachStepOfItsBar) {
  setup::StartupDialog dialog(GetModuleHandleA(nullptr));
  ASSERT_NE(dialog.hwnd(), nullptr);
  EXPECT_EQ(FindStartupDialog(), dialog.hwnd());
  PBRANGE range{};
  SendMessageA(GetDlgItem(dialog.hwnd(), setup::kStartupProgressId), PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, 4);


  Drawn before = Capture(dialog.hwnd());
  EXPECT_TRUE(before.text_drawn);
  EXPECT_EQ(before.lit, 0);
  for (int step = 1; step <= 4; ++step) {
    dialog.Step();
    EXPECT_EQ(Position(dialog.hwnd()), step);
    const Drawn now = Capture(dialog.hwnd());
    EXPECT_GT(now.lit, before.lit) << "step " << step;
    before = now;
  }
}

TEST(StartupDialog, GoesWithItsObject) {
  HWND shown = nullptr;
  {
    setup::StartupDialog dialog(GetModuleHandleA(nullptr));
    shown = dialog.hwnd();
    ASSERT_TRUE(IsWindow(shown));
  }
  EXPECT_FALSE(IsWindow(shown));
  EXPECT_EQ(FindStartupDialog(), nullptr);
}

// The installer's start from a medium folder holding the servers it registers.
class InstallerStartup : public ::testing::Test {
 protected:
  void SetUp() override { GetCurrentDirectoryA(sizeof previous_, previous_); }
  void TearDown() override {
    norv::desktop::set_message_box_answer({});
    SetCurrentDirectoryA(previous_);
  }
  // A fresh medium that carries the first `count` of the servers.
  void MakeMedium(int count) {
    medium_ = norv::test::fresh_dir("medium");
    std::string error;
    ASSERT_TRUE(setup::test::MakeMedium(medium_, error)) << error;
    fs::copy_file(SETUP_PANEL_FILE, medium_ / "Setup.pnl");
    const char* servers[] = {"ctlkit2.so", "pixvert2.so", "Cursor.so"};
    for (int i = 0; i < count; ++i) fs::copy_file(norv::test::bin_dir() / servers[i], medium_ / servers[i]);
  }

  fs::path medium_;
  char previous_[MAX_PATH] = {};
};

TEST_F(InstallerStartup, TheDialogStandsWhileEachServerIsRegistered) {
  // The servers the medium carries, the message the first missing one gives, and where the bar
  // stands when it is shown.
  const struct {
    int carried;
    const char* message;
    int position;
  } cases[] = {{0, "Unable to register Ctlkit2.dll", 1},
               {1, "Unable to register Pixvert2.dll", 2},
               {2, "Unable to register cursor.dll", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    MakeMedium(c.carried);
    std::string shown_message;
    int position = -1;
    norv::desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
      shown_message = text;
      if (HWND dialog = FindStartupDialog()) position = Position(dialog);
      return IDOK;
    });
    int exit_code = 0;
    EXPECT_EQ(setup::InstallerProgram::Start(WindowsPath(medium_), exit_code), nullptr);
    EXPECT_EQ(shown_message.rfind(c.message, 0), 0u) << shown_message;
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(FindStartupDialog(), nullptr);
  }
}

TEST_F(InstallerStartup, TheDialogGivesWayToTheShownWindow) {
  MakeMedium(3);
  std::string messages;
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
    messages += text;
    return IDOK;
  });
  int exit_code = 0;
  auto program = setup::InstallerProgram::Start(WindowsPath(medium_), exit_code);
  ASSERT_NE(program, nullptr) << messages;
  EXPECT_EQ(FindStartupDialog(), nullptr);
  EXPECT_TRUE(IsWindowVisible(program->window().hwnd()));
}

}  // namespace
