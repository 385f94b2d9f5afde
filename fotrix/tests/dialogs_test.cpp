// The capture control's small dialogs, run headless with scripted answers: the custom picture
// size, the colour depth warning, the port dialogs and the version information.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/colour_depth_warning_dialog.h"
#include "dialogs/custom_size_dialog.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/port_dialogs.h"
#include "dialogs/version_info_dialog.h"
#include "control_host.h"
#include "fotrix_test_support.h"
#include "norv/desktop_test.h"
#include "win/module.h"
#include "win/user.h"

namespace fotrix {
namespace {

// The buffer starts zeroed, so an item without text gives an empty string. Text beyond 2047
// characters is cut off, which leaves room for the long module list of the version dialog.
std::string ItemText(HWND dialog, int id) {
  char text[2048] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

std::string Title(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Sends the notification a button would send its dialog, and returns only once the dialog has
// handled it, so a test can check the effect on the next line. The button itself gets no mouse or
// key input.
void Click(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Each test gets a freshly loaded resource library and has its message boxes answered with OK and
// recorded. A test scripts a dialog by setting the modal dialog hook before DoModal, because
// DoModal returns only when the dialog has ended.
class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    BOOL loaded = FALSE;
    library_ = std::make_unique<ResourceLibrary>(test::ResourceLibraryPath().c_str(), &loaded);
    ASSERT_TRUE(loaded);
    // The answer captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    norv::desktop::set_message_box_answer([this](const std::string& text, const std::string&, UINT) {
      messages_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    // The hooks capture locals of the test body by reference, and those are gone by now; a hook
    // left in place would reach them from the next test's dialog.
    norv::desktop::set_modal_dialog_hook({});
    norv::desktop::set_message_box_answer({});
    // Undoes the Windows 95 override even when a failed ASSERT ended the test early, so that later
    // tests see the layer's own version again.
    OverrideSystemVersion(std::nullopt);
  }

  // Owned here and lent to the dialogs as a raw pointer. The dialogs are locals of the test
  // bodies, so they are gone before the library is.
  std::unique_ptr<ResourceLibrary> library_;
  std::vector<std::string> messages_;
};

// ---- Custom picture size ----------------------------------------------------------------

TEST_F(Dialogs, CustomSizeFollowsTheTypedSideWhileKeepingTheAspect) {
  // Control 204 is the width edit and 205 the height edit. width and height are the expected
  // results, both in the edits and in the dialog's members.
  struct Case {
    const char* name;
    bool keep_aspect;
    int typed_id;
    const char* typed;
    UINT width, height;
  };
  // The dialog starts at 640 by 480, a ratio of 4 to 3. A typed height of 300 therefore gives 300
  // * 640 / 480 = 400, and a typed width of 1000 gives 1000 * 480 / 640 = 750. With the aspect
  // off, the other side stays at its starting value.
  const Case cases[] = {
      {"height 300 gives width 400", true, 205, "300", 400, 300},
      {"width 1000 gives height 750", true, 204, "1000", 1000, 750},
      {"height 600 gives width 800", true, 205, "600", 800, 600},
      {"without the aspect the width stays", false, 205, "300", 640, 300},
      {"without the aspect the height stays", false, 204, "1000", 1000, 480},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CCustomSizeDlg dialog(nullptr, library_.get());
    dialog.keep_aspect = c.keep_aspect;
    std::string shown_width, shown_height;
    // Set anew for each case, since it captures that case's locals. Both edits are read before OK,
    // which proves that the other side follows the typing and not the closing.
    norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
      SetDlgItemTextA(hwnd, c.typed_id, c.typed);
      shown_width = ItemText(hwnd, 204);
      shown_height = ItemText(hwnd, 205);
      Click(hwnd, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.width, c.width);
    EXPECT_EQ(dialog.height, c.height);
    EXPECT_EQ(shown_width, std::to_string(c.width));
    EXPECT_EQ(shown_height, std::to_string(c.height));
    EXPECT_EQ(dialog.keep_aspect, c.keep_aspect ? TRUE : FALSE);
  }
}

TEST_F(Dialogs, CustomSizeShowsItsTextsAndPresetValues) {
  CCustomSizeDlg dialog(nullptr, library_.get());
  dialog.width = 800;
  dialog.height = 600;
  std::vector<std::string> shown;
  norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
    // The last entry is the state of check box 237. The test never sets keep_aspect, so the "1"
    // expected below shows that it is on by default.
    shown = {Title(hwnd), ItemText(hwnd, 261), ItemText(hwnd, 262), ItemText(hwnd, 237), ItemText(hwnd, 204),
             ItemText(hwnd, 205), std::to_string(IsDlgButtonChecked(hwnd, 237))};
    Click(hwnd, IDOK);
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(shown, (std::vector<std::string>{library_->LoadText(24), library_->LoadText(25), library_->LoadText(26),
                                             library_->LoadText(27), "800", "600", "1"}));
}

TEST_F(Dialogs, CustomSizeRefusesSizesOutOfRangeAndCancelChangesNothing) {
  struct Case {
    const char* width;
    const char* height;
    const char* message;
  };
  // One side of each pair is out of range: the height 40 is below 48, and the width 1600 is above
  // 1500.
  const Case refused[] = {{"640", "40", "Please enter an integer between 48 and 1125."},
                          {"1600", "480", "Please enter an integer between 64 and 1500."}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    messages_.clear();
    CCustomSizeDlg dialog(nullptr, library_.get());
    // With the aspect kept, typing the height would recompute the width: 480 would turn the typed
    // 1600 back into 640, and the second case would no longer be out of range.
    dialog.keep_aspect = FALSE;
    bool still_open = false;
    norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
      SetDlgItemTextA(hwnd, 204, c.width);
      SetDlgItemTextA(hwnd, 205, c.height);
      Click(hwnd, IDOK);
      // Read between the two clicks, because only here does it tell whether the refused OK left
      // the dialog open.
      still_open = IsWindowVisible(hwnd) != FALSE;
      Click(hwnd, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(messages_, std::vector<std::string>{c.message});
    // Cancel gives back what the caller set, although the typing had changed the members.
    EXPECT_EQ(dialog.width, 640u);
    EXPECT_EQ(dialog.height, 480u);
    EXPECT_EQ(dialog.keep_aspect, FALSE);
  }
  // The second half types with the aspect on, so a height of 300 also moves the width to 400, and
  // then clicks the aspect box. Cancel has to bring back all three members.
  CCustomSizeDlg typed(nullptr, library_.get());
  norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
    SetDlgItemTextA(hwnd, 205, "300");
    Click(hwnd, 237);
    Click(hwnd, IDCANCEL);
  });
  EXPECT_EQ(typed.DoModal(), IDCANCEL);
  EXPECT_EQ(typed.width, 640u);
  EXPECT_EQ(typed.height, 480u);
  EXPECT_EQ(typed.keep_aspect, TRUE);
}

// ---- Colour depth warning ---------------------------------------------------------------

TEST_F(Dialogs, ColourWarningShowsItsTwoTexts) {
  CColorDepthWarningDlg dialog(nullptr);
  // This dialog takes no library; the caller loads both texts and sets them before DoModal.
  dialog.first_part = library_->LoadText(21);
  dialog.second_part = library_->LoadText(22);
  std::string first, second, title;
  norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
    title = Title(hwnd);
    first = ItemText(hwnd, 263);
    second = ItemText(hwnd, 264);
    Click(hwnd, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(title, "Fotrix");
  EXPECT_EQ(first, library_->LoadText(21));
  EXPECT_EQ(second, library_->LoadText(22));
  // This desktop has 32 bits a pixel.
  EXPECT_FALSE(DisplayNeedsColourWarning(0));
  EXPECT_FALSE(DisplayNeedsColourWarning(1));
}

// ---- Port dialogs -----------------------------------------------------------------------

TEST(PortAddress, ReadsTheLeadingHexadecimalDigits) {
  const struct {
    const char* text;
    UINT value;
  } cases[] = {{"2BC", 700}, {"378", 888}, {"3bc", 956}, {"12xyz", 0x12}, {"xyz", 0}, {"", 0}, {" 378", 0}};
  for (const auto& c : cases) EXPECT_EQ(ReadHexAddress(c.text), c.value) << c.text;
}

// Radio buttons 255 to 257 stand for the fixed ports and 259 for the custom address, which is
// typed into edit 258.
TEST_F(Dialogs, PortAddressAnswersTheChosenOrTypedAddress) {
  struct Case {
    const char* name;
    int radio;            // 0: leave the first
    const char* typed;    // typed into the custom edit, or null
    UINT address;
  };
  const Case cases[] = {{"the first port", 0, nullptr, 0x378},
                        {"the second port", 256, nullptr, 0x278},
                        {"the third port", 257, nullptr, 0x3BC},
                        {"a typed address", 259, "2BC", 700},
                        {"a typed text without digits", 259, "port", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPortAddressDlg dialog(nullptr, library_.get());
    std::vector<std::string> opened;
    bool edit_enabled = true, custom_focused = false;
    norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
      // Taken before any click, so it records the opening state: the first radio button checked
      // and "378" in the custom edit, which is still disabled.
      opened = {Title(hwnd), ItemText(hwnd, 254), ItemText(hwnd, 258), std::to_string(IsDlgButtonChecked(hwnd, 255))};
      edit_enabled = IsWindowEnabled(GetDlgItem(hwnd, 258)) != FALSE;
      if (c.radio != 0) Click(hwnd, c.radio);
      // Choosing the custom address must move the focus to its edit at once, so this is checked
      // before anything is typed.
      if (c.radio == 259) custom_focused = GetFocus() == GetDlgItem(hwnd, 258);
      if (c.typed != nullptr) SetDlgItemTextA(hwnd, 258, c.typed);
      Click(hwnd, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(opened, (std::vector<std::string>{library_->LoadText(28), library_->LoadText(29), "378", "1"}));
    EXPECT_FALSE(edit_enabled);
    EXPECT_EQ(custom_focused, c.radio == 259);
    EXPECT_EQ(dialog.address, c.address);
  }
}

// A device that reports a number of ports.
class PortCounter final : public IFotrixPort {
 public:
  explicit PortCounter(int count) : count_(count) {}
  // The comma expression clears the caller's pointer before failing, as COM requires of an
  // unsuccessful QueryInterface.
  HRESULT QueryInterface(REFIID, void** ppv) override { return *ppv = nullptr, E_NOINTERFACE; }
  // The counts are constants because the object lives on the test's stack: Release never deletes
  // it, and it must outlive the dialog that uses it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Advise(IFotrixNotify*) override { return E_NOTIMPL; }
  HRESULT GetLptPort(short*) override { return E_NOTIMPL; }
  HRESULT SetLptPort(short) override { return E_NOTIMPL; }
  // The one call that succeeds. The other device calls answer E_NOTIMPL, so a dialog under test
  // can rely on the port count alone.
  HRESULT GetPortCount(int* count) override { return *count = count_, S_OK; }
  HRESULT PrepareToSnap() override { return E_NOTIMPL; }
  HRESULT GetTerminated(BOOL*) override { return E_NOTIMPL; }
  HRESULT SetTerminated(BOOL) override { return E_NOTIMPL; }
  HRESULT GetSVideo(BOOL*) override { return E_NOTIMPL; }
  HRESULT SetSVideo(BOOL) override { return E_NOTIMPL; }
  HRESULT GetPowerSaver(BOOL*) override { return E_NOTIMPL; }
  HRESULT SetPowerSaver(BOOL) override { return E_NOTIMPL; }

 private:
  int count_;
};

OSVERSIONINFOA Windows95() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  version.dwMajorVersion = 4;
  version.dwMinorVersion = 0;
  // Windows 95 and its successors keep the version in the high word and the build in the low word:
  // 0x0400 is 4.0 and 0x03B6 is 950.
  version.dwBuildNumber = 0x040003B6;
  version.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  return version;
}

// The answer is the list index plus one, so index 2 gives port 3, which is LPT3. Zero means that
// nothing was chosen, whether the list was hidden or merely left without a selection.
TEST_F(Dialogs, HardwareNotFoundListsThePortsAndAnswersTheChoice) {
  struct Case {
    const char* name;
    int ports;
    int select;  // -1: none
    int answer;
  };
  const Case cases[] = {{"no ports: the list is hidden", 0, -1, 0},
                        {"nothing selected", 3, -1, 0},
                        {"the third entry", 3, 2, 3},
                        {"the first entry", 1, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PortCounter device(c.ports);
    CHardwareNotFoundDlg dialog(&device, nullptr, library_.get());
    std::vector<std::string> entries;
    bool list_shown = true, advanced_shown = true;
    std::string message, advanced;
    norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
      HWND list = GetDlgItem(hwnd, 251);
      list_shown = IsWindowVisible(list) != FALSE;
      advanced_shown = IsWindowVisible(GetDlgItem(hwnd, 253)) != FALSE;
      message = ItemText(hwnd, 245);
      advanced = ItemText(hwnd, 253);
      const auto count = SendMessageA(list, LB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        char text[32] = {};
        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
      }
      // Setting the selection by message sends the dialog no selection notification, so the dialog
      // has to find the choice by the time OK is handled.
      if (c.select >= 0) SendMessageA(list, LB_SETCURSEL, WPARAM(c.select), 0);
      Click(hwnd, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.port, c.answer);
    EXPECT_EQ(list_shown, c.ports > 0);
    std::vector<std::string> expected;
    for (int n = 1; n <= c.ports; ++n) expected.push_back("LPT" + std::to_string(n));
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(message, library_->LoadText(16));
    EXPECT_EQ(advanced, library_->LoadText(31));
    EXPECT_FALSE(advanced_shown) << "the layer reports Windows NT";
  }
}

// The port member carries either kind of answer: a small number for a list entry, or the address
// itself, here 0x2BC = 700.
TEST_F(Dialogs, HardwareNotFoundTakesATypedAddressThroughAdvanced) {
  // Needed before the dialog opens, because the Advanced button is hidden on Windows NT, which the
  // layer reports by default.
  OverrideSystemVersion(Windows95());
  PortCounter device(2);
  struct Case {
    const char* name;
    int address_button;  // how the address dialog ends
    int answer;
    int address_dialogs;
  };
  const Case cases[] = {{"OK on 2BC answers 700", IDOK, 700, 1}, {"Cancel returns to the list", IDCANCEL, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CHardwareNotFoundDlg dialog(&device, nullptr, library_.get());
    bool advanced_shown = false;
    int address_dialogs = 0;
    norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
      // The hook runs for both dialogs, the second time nested inside the click on Advanced. Only
      // the address dialog has control 258, which tells them apart.
      if (GetDlgItem(hwnd, 258) != nullptr) {
        ++address_dialogs;
        Click(hwnd, 259);
        SetDlgItemTextA(hwnd, 258, "2BC");
        Click(hwnd, c.address_button);
        return;
      }
      advanced_shown = IsWindowVisible(GetDlgItem(hwnd, 253)) != FALSE;
      // Returns only after the address dialog has ended, since that runs its own modal loop inside
      // this click.
      Click(hwnd, 253);
      // OK in the address dialog closes this one as well, so nothing is left to click. After
      // Cancel it is still open, and index 1 is chosen to answer 2.
      if (!IsWindow(hwnd) || !IsWindowVisible(hwnd)) return;
      SendDlgItemMessageA(hwnd, 251, LB_SETCURSEL, 1, 0);
      Click(hwnd, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(advanced_shown) << "shown outside Windows NT";
    EXPECT_EQ(address_dialogs, c.address_dialogs);
    EXPECT_EQ(dialog.port, c.answer);
  }
}

// ---- Version information ----------------------------------------------------------------

TEST(VersionLines, GroupThousandsFromTheRight) {
  const struct {
    long value;
    const char* text;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {65536, "65,536"}, {1048576, "1,048,576"},
               {123456789012, "123,456,789,012"}, {-1000, "-1,000"}};
  for (const auto& c : cases) EXPECT_EQ(GroupThousands(c.value), c.text) << c.value;
}

// The name follows the platform alone, so 4.10 is still called Windows 95. The minor version is
// padded to two digits, as in "1.02". For that platform only the low word of the build counts:
// 0x040A08AE gives 0x08AE = 2222.
TEST(VersionLines, NameTheSystemByItsPlatform) {
  const struct {
    DWORD platform, major, minor, build;
    const char* line;
  } cases[] = {{VER_PLATFORM_WIN32_NT, 5, 0, 2195, "Windows NT version 5.00 build 2195"},
               {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0x040A08AE, "Windows 95 version 4.10 build 2222"},
               {VER_PLATFORM_WIN32s, 1, 30, 172, "Win32s version 1.30 build 172"},
               {7, 1, 2, 3, "Unknown OS version 1.02 build 3"}};
  for (const auto& c : cases) {
    OSVERSIONINFOA version{};
    version.dwPlatformId = c.platform;
    version.dwMajorVersion = c.major;
    version.dwMinorVersion = c.minor;
    version.dwBuildNumber = c.build;
    EXPECT_EQ(OperatingSystemLine(version), c.line);
  }
}

TEST_F(Dialogs, VersionLinesTellTheDisplayAndTheMemory) {
  // 32 and 24 bits have texts of their own in the library. The lower depths are given as a count
  // of two to the power of the bits, without thousands separators: 16 gives 65536.
  const struct {
    int bits;
    std::string line;
  } displays[] = {{32, library_->LoadText(99)}, {24, library_->LoadText(100)}, {16, "65536 Colors"},
                  {8, "256 Colors"}, {4, "16 Colors"}};
  for (const auto& d : displays) EXPECT_EQ(DisplayLine(library_.get(), d.bits), d.line) << d.bits;
  MEMORYSTATUS memory{};
  memory.dwAvailPhys = 1048576;
  memory.dwTotalPhys = 999;
  memory.dwAvailPageFile = 1000;
  // Two to the power of 31, one more than a signed 32-bit number holds, so a narrowing on the way
  // to the text would show up as a wrong or negative figure.
  memory.dwTotalPageFile = 2147483648UL;
  EXPECT_EQ(MemoryLine(library_.get(), memory),
            "Memory: 1,048,576 free of 999\nPage file: 1,000 free of 2,147,483,648");
}

// The order matters: the build is first read without the control's library, giving 0, and then
// with it loaded, giving 1. Nothing earlier in the process may have left the library loaded.
TEST_F(Dialogs, VersionDialogListsTheLoadedModules) {
  // The control's own library carries the version block the list and the build are read from.
  ASSERT_EQ(GetModuleHandleA("Fotrix.ocx"), nullptr);
  EXPECT_EQ(ProductLine(1), "Fotrix 4.0 PAL build 0") << "without the control's library";
  // The library starts only where it is installed.
  test::InstallControl();
  HMODULE control = LoadLibraryA((norv::test::bin_dir() / "fotrix.so").string().c_str());
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(ProductLine(1), "Fotrix 4.0 PAL build 1");
  EXPECT_EQ(ProductLine(0), "Fotrix 4.0 NTSC build 1");

  CVersionInfoDlg dialog(1, nullptr, library_.get());
  std::vector<std::string> lines;
  LONG weight = 0;
  norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
    // The ids are in the order the checks below index them: product, system, display, memory and
    // modules.
    for (int id : {265, 270, 268, 267, 269}) lines.push_back(ItemText(hwnd, id));
    auto font = reinterpret_cast<HFONT>(SendDlgItemMessageA(hwnd, 265, WM_GETFONT, 0, 0));
    LOGFONTA logical{};
    // A control without a font of its own answers null. The weight then stays 0 and the check for
    // bold fails.
    if (font != nullptr) GetObjectA(font, sizeof logical, &logical);
    weight = logical.lfWeight;
    Click(hwnd, IDOK);
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // Must stop the test if it fails, because the lines are indexed below.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Fotrix 4.0 PAL build 1");
  EXPECT_EQ(lines[1], OperatingSystemLine(SystemVersion()));
  EXPECT_EQ(lines[2], library_->LoadText(99));
  // Only the beginning is compared, since the memory figures differ from one run to the next.
  EXPECT_EQ(lines[3].rfind("Memory: ", 0), 0u) << lines[3];
  EXPECT_EQ(weight, FW_BOLD);
  // The test program has no version block; the control's library is listed, its name padded.
  EXPECT_EQ(lines[4].find("FOTRIX.OCX   \t: 4.0.1.1\n"), 0u) << lines[4];
  // Kept until here because the dialog must find the library among the loaded modules while it is
  // open.
  FreeLibrary(control);
}

}  // namespace
}  // namespace fotrix
