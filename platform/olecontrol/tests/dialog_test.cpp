// Framework dialogs from resource templates: members loaded into the controls, read back on OK,
// range checks that keep the dialog open with the standard message, Cancel leaving the members,
// the framework string, and the common file dialog's record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "olecontrol/dialog.h"
#include "olecontrol/file_dialog.h"
#include "olecontrol/page_setup_dialog.h"
#include "win/file.h"

namespace {

// The dialog most tests here use, made from template 213. The framework runs DoDataExchange twice:
// to load the members into the controls while the dialog is initialised, and to read them back on
// OK.
class SizeDialog final : public CDialog {
 public:
  SizeDialog() : CDialog(213) {}

  // The lists are filled before the base class is called, because that call loads the members:
  // index 3 can be selected only once the fourth entry, "16777216", exists.
  BOOL OnInitDialog() override {
    for (const char* item : {"16", "256", "65536", "16777216"})
      SendDlgItemMessageA(m_hWnd, 202, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    for (const char* item : {"BMP", "JPG", "PNG"})
      SendDlgItemMessageA(m_hWnd, 201, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    CString title;
    title.LoadString(24);
    SetWindowText(title.str());
    return CDialog::OnInitDialog();
  }
  // `dx` decides the direction. Each range check has to follow the exchange of its own control
  // directly, since a failed check puts the focus on the control exchanged last. A failure also
  // ends the pass, so the controls below it are not read.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 204, width);
    DDV_MinMaxUInt(dx, width, 64, 1500);
    DDX_Text(dx, 205, height);
    DDV_MinMaxUInt(dx, height, 48, 1125);
    DDX_Check(dx, 237, keep_aspect);
    // The colours are exchanged as a position in the list, the type as text. Setting the text
    // "PNG" is therefore enough to change the type, while the colours need a selection.
    DDX_CBIndex(dx, 202, colours);
    DDX_CBString(dx, 201, type);
  }

  // The initial values are what the first test expects to see in the controls, and they lie within
  // the ranges checked above.
  UINT width = 640;
  UINT height = 480;
  int keep_aspect = 1;
  int colours = 3;
  CString type = "JPG";
};

// The zeroed buffer makes the result an empty string if nothing is copied. Longer text is cut to
// 255 characters.
std::string item_text(HWND dialog, int id) {
  char text[256] = {};
  GetDlgItemTextA(dialog, id, text, sizeof(text));
  return text;
}

class DialogTest : public ::testing::Test {
 protected:
  // The hooks are global and hold references to a test's local variables. Left in place, they
  // would be called by a later dialog after those variables are gone.
  void TearDown() override {
    norv::desktop::set_modal_dialog_hook({});
    norv::desktop::set_message_box_answer({});
  }
};

TEST_F(DialogTest, LoadsTheMembersAndReadsThemBackOnOk) {
  SizeDialog dialog;
  std::string title, width_text, type_text;
  // The starting values -2 and 9 are answers neither control can give, so the later checks also
  // prove that the hook ran.
  LRESULT colours = -2;
  UINT checked = 9;
  // The hook plays the user while DoModal is running: it first notes what was loaded, then changes
  // the controls and presses OK. Reading after the changes would show the new values instead.
  norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
    char text[64] = {};
    GetWindowTextA(hwnd, text, sizeof(text));
    title = text;
    width_text = item_text(hwnd, 204);
    type_text = item_text(hwnd, 201);
    colours = SendDlgItemMessageA(hwnd, 202, CB_GETCURSEL, 0, 0);
    checked = IsDlgButtonChecked(hwnd, 237);
    SetDlgItemTextA(hwnd, 204, "800");
    SetDlgItemTextA(hwnd, 205, "600");
    CheckDlgButton(hwnd, 237, 0);
    SendDlgItemMessageA(hwnd, 202, CB_SETCURSEL, 1, 0);
    SetDlgItemTextA(hwnd, 201, "PNG");
    SendMessageA(hwnd, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(title, "Custom Picture Size") << "the string came from the module's resources";
  EXPECT_EQ(width_text, "640");
  EXPECT_EQ(type_text, "JPG");
  EXPECT_EQ(colours, 3);
  EXPECT_EQ(checked, 1u);
  EXPECT_EQ(dialog.width, 800u);
  EXPECT_EQ(dialog.height, 600u);
  EXPECT_EQ(dialog.keep_aspect, 0);
  EXPECT_EQ(dialog.colours, 1);
  EXPECT_EQ(dialog.type, "PNG");
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(DialogTest, ValuesThatFailTheirChecksKeepTheDialogOpenWithTheStandardMessage) {
  struct Case {
    const char* width;
    const char* height;
    const char* message;  // null: accepted
  };
  // The first three cases each fail one check: above the width's range, below the height's, and
  // not a number at all, which is caught before the range is looked at. The last case takes a
  // lower and an upper limit, 64 and 1125, and shows that both are allowed.
  const Case cases[] = {
      {"1600", "600", "Please enter an integer between 64 and 1500."},
      {"800", "40", "Please enter an integer between 48 and 1125."},
      {"wide", "600", "Please enter an integer."},
      {"64", "1125", nullptr},
  };
  for (const auto& c : cases) {
    SizeDialog dialog;
    std::vector<std::string> messages;
    // Answers each message box in the user's place and keeps its text, so the number of messages
    // can be checked as well.
    norv::desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
      messages.push_back(text);
      return IDOK;
    });
    bool still_open = false;
    HWND focused = nullptr, width_edit = nullptr, height_edit = nullptr;
    norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
      width_edit = GetDlgItem(hwnd, 204);
      height_edit = GetDlgItem(hwnd, 205);
      SetDlgItemTextA(hwnd, 204, c.width);
      SetDlgItemTextA(hwnd, 205, c.height);
      SendMessageA(hwnd, WM_COMMAND, IDOK, 0);
      // EndDialog hides a modal dialog before it is destroyed, so the window's existence alone
      // would not prove that the dialog stayed open; it must be visible too.
      still_open = IsWindow(hwnd) && IsWindowVisible(hwnd);
      focused = GetFocus();
      // After a refused OK the dialog is still running, and DoModal would not return without this
      // Cancel.
      if (c.message != nullptr) SendMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
    });
    const INT_PTR result = dialog.DoModal();
    if (c.message == nullptr) {
      EXPECT_EQ(result, IDOK) << c.width << " x " << c.height;
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(dialog.width, 64u);
      continue;
    }
    EXPECT_EQ(result, IDCANCEL) << c.width << " x " << c.height;
    EXPECT_TRUE(still_open);
    // One message per attempt: the exchange stops at its first failure.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    // Only the case with height 40 passes the width check and fails at the second edit; the others
    // stop at the first.
    EXPECT_EQ(focused, std::string(c.height) == "40" ? height_edit : width_edit) << "the failing control";
  }
}

// Exchanges a group of radio buttons and a list box, both as zero-based indexes, with -1 for
// nothing chosen.
class PortDialog final : public CDialog {
 public:
  PortDialog() : CDialog(255) {}
  BOOL OnInitDialog() override {
    for (const char* item : {"LPT1", "LPT2", "LPT3"})
      SendDlgItemMessageA(m_hWnd, 251, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    return CDialog::OnInitDialog();
  }
  void DoDataExchange(CDataExchange* dx) override {
    // The id names the first button of the group. The member gets a button's place among the radio
    // buttons, not the distance between ids: 255 is 0, 256 is 1 and 259 is 2.
    DDX_Radio(dx, 255, radio);
    DDX_LBIndex(dx, 251, entry);
  }
  int radio = 0;
  int entry = -1;
};

TEST_F(DialogTest, RadioGroupsAndListBoxesExchangeTheirIndexes) {
  struct Case {
    int radio_in, entry_in;
    int click;  // the radio button to check, or 0
    int select;  // the list entry to select, or -2 to leave it
    std::vector<UINT> shown;  // 255, 256, 259 as loaded
    int radio_out, entry_out;
  };
  // In the third case button 259 is checked and entry 1 selected, which reads back as radio 2 and
  // entry 1. The last case starts with no button checked and must come back as -1.
  const Case cases[] = {
      {0, -1, 0, -2, {1, 0, 0}, 0, -1},
      {1, 2, 0, -2, {0, 1, 0}, 1, 2},
      // The edit between the buttons does not count; the check box after the group ends it.
      {0, -1, 259, 1, {1, 0, 0}, 2, 1},
      {-1, 0, 0, -2, {0, 0, 0}, -1, 0},
  };
  for (const auto& c : cases) {
    PortDialog dialog;
    dialog.radio = c.radio_in;
    dialog.entry = c.entry_in;
    std::vector<UINT> shown;
    norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
      // What was loaded is read before the hook changes anything.
      for (int id : {255, 256, 259}) shown.push_back(IsDlgButtonChecked(hwnd, id));
      if (c.click != 0) CheckRadioButton(hwnd, 255, 259, c.click);
      // The check box is switched on in every case. If it counted as part of the group, the case
      // without a checked radio button would read back an index instead of -1.
      CheckDlgButton(hwnd, 260, BST_CHECKED);
      // The mark for leaving the list alone is -2, since -1 is a real argument that clears the
      // selection.
      if (c.select != -2) SendDlgItemMessageA(hwnd, 251, LB_SETCURSEL, WPARAM(c.select), 0);
      SendMessageA(hwnd, WM_COMMAND, IDOK, 0);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, c.shown) << c.radio_in;
    EXPECT_EQ(dialog.radio, c.radio_out) << c.radio_in;
    EXPECT_EQ(dialog.entry, c.entry_out) << c.radio_in;
  }
}

// A notice made at its template's origin; `place` moves it while it is initialised.
class NoticeDialog final : public CDialog {
 public:
  explicit NoticeDialog(std::optional<POINT> place = std::nullopt) : CDialog(216), place_(place) {}
  BOOL OnInitDialog() override {
    // SWP_NOSIZE and SWP_NOZORDER make the two zero sizes and the null window count for nothing,
    // so only the position changes.
    if (place_) SetWindowPos(nullptr, place_->x, place_->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return CDialog::OnInitDialog();
  }

 private:
  std::optional<POINT> place_;
};

LRESULT CALLBACK plain_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// A modal dialog opens whole on the screen, centred on its owner: without a parent, the window
// the person works in; without one, the screen. A dialog that places itself stays there.
TEST_F(DialogTest, AModalDialogOpensCentredOnItsOwnerAndWholeOnTheScreen) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = plain_window_proc;
  window_class.lpszClassName = "DialogTestOwner";
  RegisterClassA(&window_class);
  const int screen_width = GetSystemMetrics(SM_CXSCREEN), screen_height = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    const char* name;
    bool owner;
    RECT owner_rect;
    std::optional<POINT> place;
  };
  // For the corner case the owner's left and right add up to -100, so exact centring would put the
  // left edge of a dialog of any width below zero; the dialog is expected at 0, 0 instead. The
  // first owner's centre is at 500, 350.
  const Case cases[] = {
      {"the active window owns it", true, {300, 200, 700, 500}, std::nullopt},
      {"an owner in the top-left corner", true, {-150, -100, 50, 40}, std::nullopt},
      {"no window to own it", false, {}, std::nullopt},
      {"it places itself", true, {300, 200, 700, 500}, POINT{40, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND owner = nullptr;
    if (c.owner) {
      // A popup without a caption or border fills exactly the given rectangle. It is made active
      // because the dialog is given no parent and has to find its owner by itself.
      owner = CreateWindowExA(0, "DialogTestOwner", "Owner", WS_POPUP | WS_VISIBLE, c.owner_rect.left, c.owner_rect.top,
                              c.owner_rect.right - c.owner_rect.left, c.owner_rect.bottom - c.owner_rect.top, nullptr,
                              nullptr, nullptr, nullptr);
      SetActiveWindow(owner);
    }
    RECT shown{};
    HWND shown_owner = nullptr;
    norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
      GetWindowRect(hwnd, &shown);
      shown_owner = GetWindow(hwnd, GW_OWNER);
      SendMessageA(hwnd, WM_COMMAND, IDOK, 0);
    });
    NoticeDialog dialog(c.place);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown_owner, owner);
    if (c.place) {
      EXPECT_EQ(shown.left, c.place->x);
      EXPECT_EQ(shown.top, c.place->y);
    } else {
      EXPECT_GE(shown.left, 0);
      EXPECT_GE(shown.top, 0);
      EXPECT_LE(shown.right, screen_width);
      EXPECT_LE(shown.bottom, screen_height);
      const RECT around = c.owner ? c.owner_rect : RECT{0, 0, screen_width, screen_height};
      // True when exact centring would keep the left and top edges on the screen. If not, the
      // dialog must have been moved to the corner.
      const bool fits = (around.left + around.right - (shown.right - shown.left)) / 2 >= 0 &&
                        (around.top + around.bottom - (shown.bottom - shown.top)) / 2 >= 0;
      if (fits) {
        // Comparing sums of edges, which are twice the centres, avoids halves. The difference of
        // one allows for rounding: a dialog 301 wide centred on 300 to 700 lies at 349 to 650, and
        // 999 is one short of 1000.
        EXPECT_LE(std::abs((shown.left + shown.right) - (around.left + around.right)), 1);
        EXPECT_LE(std::abs((shown.top + shown.bottom) - (around.top + around.bottom)), 1);
      } else {
        EXPECT_EQ(shown.left, 0);
        EXPECT_EQ(shown.top, 0);
      }
    }
    // Destroyed in each round, so that the case without an owner does not find the window of the
    // case before it.
    if (owner != nullptr) DestroyWindow(owner);
  }
}

// A page setup whose sample text area is drawn by the dialog object.
class FilledPageSetup final : public CPageSetupDialog {
 public:
  FilledPageSetup() : CPageSetupDialog(PSD_INTHOUSANDTHSOFINCHES) {}
  // Notes every message, but draws for the sample text alone. FALSE leaves an area to the dialog's
  // own drawing, TRUE says that it has been drawn.
  UINT OnDrawPage(HDC dc, UINT message, const RECT& rect) override {
    heard.push_back(message);
    if (message != WM_PSD_GREEKTEXTRECT) return FALSE;
    greek = rect;
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &rect, red);
    DeleteObject(red);
    return TRUE;
  }
  std::vector<UINT> heard;
  RECT greek{};
};

TEST_F(DialogTest, PageSetupGivesThePrinterMarginsAndOffersTheSampleToTheObject) {
  const std::string pdf = (norv::test::fresh_dir("framework-page-setup") / "page.pdf").string();
  norv::desktop::Image shown;
  FilledPageSetup dialog;
  // The caller passed only the unit flag; the class itself adds the one that makes the dialog call
  // OnDrawPage.
  EXPECT_EQ(dialog.m_psd.Flags & (PSD_INTHOUSANDTHSOFINCHES | PSD_ENABLEPAGEPAINTHOOK),
            PSD_INTHOUSANDTHSOFINCHES | PSD_ENABLEPAGEPAINTHOOK);
  // A place that prints on Letter; the user turns the page to landscape.
  unsetenv("LC_ALL");
  // LC_ALL takes precedence over LC_PAPER, so it had to be removed first for the Letter setting to
  // count.
  setenv("LC_PAPER", "en_US.UTF-8", 1);
  norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
    // The painting has to be finished before the picture is taken, or the red sample would be
    // missing from it.
    norv::desktop::run_until_idle();
    shown = norv::desktop::capture_window(hwnd);
    SetDlgItemTextA(hwnd, edt1, ("C:" + pdf).c_str());
    // CheckRadioButton changes the marks without notifying the dialog, so the click is sent
    // separately; without it the dialog would not learn about landscape.
    CheckRadioButton(hwnd, rad1, rad2, rad2);
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(rad2, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, rad2)));
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDOK)));
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // Puts the locale back to C.UTF-8 for the tests that run later in the same process.
  unsetenv("LC_PAPER");
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_NE(std::find(dialog.heard.begin(), dialog.heard.end(), WM_PSD_GREEKTEXTRECT), dialog.heard.end());
  ASSERT_GT(dialog.greek.right, dialog.greek.left);
  const int x = (dialog.greek.left + dialog.greek.right) / 2, y = (dialog.greek.top + dialog.greek.bottom) / 2;
  ASSERT_GT(shown.width, x);
  // The window's picture includes its frame; the client point lies inside it, shifted.
  bool red = false;
  // Looks for red in a strip 10 wide and 40 high, going right and down from the sample's centre,
  // because the frame and title bar shift the client area by an amount not known here. Points
  // outside the picture are skipped.
  for (int dy = 0; dy < 40 && !red; ++dy)
    for (int dx = 0; dx < 10 && !red; ++dx)
      if (y + dy < shown.height && x + dx < shown.width) red = shown.at(x + dx, y + dy) == 0xFF0000u;
  EXPECT_TRUE(red);
  RECT margins{}, minimum{};
  dialog.GetMargins(&margins, &minimum);
  // The unit is a thousandth of an inch: margins of one inch, and a smallest top margin of a
  // quarter. Letter measures 8500 x 11000, and landscape swaps the two.
  EXPECT_EQ(margins.left, 1000);
  EXPECT_EQ(minimum.top, 250);
  EXPECT_EQ(dialog.GetPaperSize().cx, 11000);
  EXPECT_EQ(dialog.GetPaperSize().cy, 8500);
  HDC printer = dialog.CreatePrinterDC();
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSX), 300);
  // The DC prints on the paper chosen, as it lies.
  EXPECT_EQ(GetDeviceCaps(printer, PHYSICALWIDTH), 3300);
  // The size in dots follows from 300 per inch: 11 inches make 3300 and 8.5 inches make 2550. The
  // context belongs to the caller, who deletes it.
  EXPECT_EQ(GetDeviceCaps(printer, PHYSICALHEIGHT), 2550);
  DeleteDC(printer);

  // With this value in the environment DoModal returns IDCANCEL, and after a cancelled dialog
  // there is no printer context to be had.
  setenv("NORV_PRINTER", "cancel", 1);
  FilledPageSetup cancelled;
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(cancelled.CreatePrinterDC(), nullptr);
  unsetenv("NORV_PRINTER");
}

TEST(FrameworkString, FormatsCutsAndComparesText) {
  CString text;
  text.Format("%d x %d", 640, 480);
  EXPECT_EQ(text, "640 x 480");
  EXPECT_EQ(text.Left(3), "640");
  EXPECT_EQ(text.Right(3), "480");
  // Positions count from zero: in "640 x 480" the x stands at 4. A search without a match gives
  // -1.
  EXPECT_EQ(text.Mid(4, 1), "x");
  EXPECT_EQ(text.Find("x"), 4);
  EXPECT_EQ(text.Find("y"), -1);
  EXPECT_EQ(CString("picture.BMP").CompareNoCase("PICTURE.bmp"), 0);
  EXPECT_LT(CString("a").CompareNoCase("b"), 0);
  // A string that cannot be loaded leaves the object empty and not with its former text, so a
  // caller who needs the old value must check the result.
  CString missing("kept");
  EXPECT_FALSE(missing.LoadString(9999));
  EXPECT_TRUE(missing.IsEmpty());
  // The narrow text is UTF-8, in which each accented letter takes two bytes; the result has three
  // UTF-16 units. It is a new string which the caller frees.
  BSTR wide = CString("\u00e9t\u00e9").AllocSysString();
  EXPECT_EQ(std::u16string(wide), u"\u00e9t\u00e9");
  SysFreeString(wide);
}

TEST(FileDialog, TakesABarSeparatedFilterAndNamesThePartsOfTheChosenPath) {
  CFileDialog dialog(FALSE, "WAV", "take1.wav", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "Sound File (*.WAV)|*.WAV|All Files|*.*||");
  // Each bar became a zero, so the length must be given, or the string would end after the first
  // name. The filter has 40 characters, and its closing zero makes 41.
  const std::string filter(dialog.m_ofn.lpstrFilter, 41);
  EXPECT_EQ(filter, std::string("Sound File (*.WAV)\0*.WAV\0All Files\0*.*\0\0", 41));
  // OFN_EXPLORER was not among the flags passed in; the class adds it.
  EXPECT_EQ(dialog.m_ofn.Flags & (OFN_EXPLORER | OFN_OVERWRITEPROMPT), OFN_EXPLORER | OFN_OVERWRITEPROMPT);
  norv::desktop::set_modal_dialog_hook([](HWND hwnd) { norv::desktop::answer_file_dialog(hwnd, "C:\\snaps\\take2.wav"); });
  CreateDirectoryA("C:\\snaps", nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // This test does not use the DialogTest fixture, so it has to remove the hook itself.
  norv::desktop::set_modal_dialog_hook({});
  EXPECT_EQ(dialog.GetFileName(), "take2.wav");
  // The extension comes without its dot and the title without the extension. All three parts
  // follow the chosen take2, not the suggested take1.
  EXPECT_EQ(dialog.GetFileExt(), "wav");
  EXPECT_EQ(dialog.GetFileTitle(), "take2");
}

}  // namespace
