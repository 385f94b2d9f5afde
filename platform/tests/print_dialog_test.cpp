// The print dialog answered headless as a user would: a PDF file with a number of copies, and
// the answers that keep it open (no file name, a bad number of copies) or end it (Cancel).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "win/commdlg.h"
#include "win/gdi.h"
#include "win/gdi_print.h"
#include "win/memory.h"

namespace {

struct Answer {
  const char* name;
  const char* file_name;  // typed in the file name box
  const char* copies;     // typed in the copies box
  bool printed;           // the dialog gave a printer
  WORD copies_back;       // PRINTDLGA::nCopies afterwards, when printed
  const char* told;       // the first message the user was shown, or ""
};

class PrintDialog : public ::testing::TestWithParam<Answer> {
 protected:
  void SetUp() override {
    unsetenv("NORV_PRINTER");
    drive_ = norv::test::fresh_dir("print-dialog-drive");
    setenv("NORV_DRIVE_P", drive_.c_str(), 1);
    norv::desktop::set_message_box_answer([this](const std::string& text, const std::string&, UINT) {
      told_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    norv::desktop::set_modal_dialog_hook({});
    norv::desktop::set_message_box_answer({});
  }
  std::filesystem::path drive_;
  std::vector<std::string> told_;
};

TEST_P(PrintDialog, AnswersAsTheUserChose) {
  const Answer& answer = GetParam();
  std::string title;
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    char text[64] = {};
    GetWindowTextA(dialog, text, sizeof text);
    title = text;
    // The PDF file is what is chosen when nobody can see the dialog.
    EXPECT_EQ(SendDlgItemMessageA(dialog, cmb4, CB_GETCURSEL, 0, 0), 0);
    SetDlgItemTextA(dialog, edt1, answer.file_name);
    SetDlgItemTextA(dialog, edt3, answer.copies);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });
  PRINTDLGA pd{};
  pd.lStructSize = 66;
  pd.Flags = PD_RETURNDC;
  BOOL printed = PrintDlgA(&pd);
  EXPECT_EQ(title, "Print");
  EXPECT_EQ(printed != FALSE, answer.printed);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(told_.empty() ? std::string() : told_.front(), answer.told);
  if (!printed) {
    EXPECT_EQ(pd.hDC, nullptr);
    return;
  }
  EXPECT_EQ(pd.nCopies, answer.copies_back);
  ASSERT_NE(pd.hDC, nullptr);
  DOCINFOA doc{sizeof doc, "Chosen", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(pd.hDC, &doc), 0);
  ASSERT_GT(StartPage(pd.hDC), 0);
  Rectangle(pd.hDC, 100, 100, 400, 400);
  ASSERT_GT(EndPage(pd.hDC), 0);
  ASSERT_GT(EndDoc(pd.hDC), 0);
  DeleteDC(pd.hDC);
  EXPECT_TRUE(std::filesystem::exists(drive_ / "chosen.pdf"));
}

INSTANTIATE_TEST_SUITE_P(
    Print, PrintDialog,
    ::testing::Values(Answer{"pdf_file_two_copies", "P:\\chosen.pdf", "2", true, 2, ""},
                      Answer{"no_file_name", "", "1", false, 0, "Type the name of the PDF file to print to."},
                      Answer{"no_copies", "P:\\chosen.pdf", "0", false, 0,
                             "The number of copies must be between 1 and 9999."},
                      Answer{"copies_not_a_number", "P:\\chosen.pdf", "two", false, 0,
                             "The number of copies must be between 1 and 9999."}),
    [](const ::testing::TestParamInfo<Answer>& param) { return std::string(param.param.name); });

// Nobody there to answer: the dialog still has no file to print to, so it ends as Cancel.
TEST_F(PrintDialog, UnansweredDialogPrintsNothing) {
  PRINTDLGA pd{};
  pd.lStructSize = 66;
  pd.Flags = PD_RETURNDC;
  EXPECT_FALSE(PrintDlgA(&pd));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(pd.hDC, nullptr);
}

TEST_F(PrintDialog, CancelEndsIt) {
  norv::desktop::set_modal_dialog_hook([](HWND dialog) {
    SetDlgItemTextA(dialog, edt1, "P:\\never.pdf");
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
  });
  PRINTDLGA pd{};
  pd.Flags = PD_RETURNDC | PD_PRINTSETUP;
  EXPECT_FALSE(PrintDlgA(&pd));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_TRUE(told_.empty());
  EXPECT_FALSE(std::filesystem::exists(drive_ / "never.pdf"));
}

}  // namespace

namespace {

// The paper: the caller's mode block chooses it to start with, the user turns it, and the DC
// prints on the paper as it lies; the mode block comes back with the choice.
TEST_F(PrintDialog, TheCallersPaperStartsAndTheUsersChoiceComesBack) {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDC;
  pd.hDevMode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
  auto* mode = static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode));
  mode->dmSize = sizeof(DEVMODEA);
  mode->dmFields = DM_PAPERSIZE;
  mode->dmPaperSize = DMPAPER_LEGAL;
  GlobalUnlock(pd.hDevMode);
  LRESULT shown_paper = -1;
  UINT shown_portrait = 0;
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    shown_paper = SendDlgItemMessageA(dialog, cmb2, CB_GETCURSEL, 0, 0);
    shown_portrait = IsDlgButtonChecked(dialog, rad1);
    CheckRadioButton(dialog, rad1, rad2, rad2);
    SetDlgItemTextA(dialog, edt1, (drive_ / "legal.pdf").string().c_str());
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });
  ASSERT_TRUE(PrintDlgA(&pd));
  EXPECT_EQ(shown_paper, 2) << "Legal, third in the list";
  EXPECT_EQ(shown_portrait, UINT(BST_CHECKED));
  ASSERT_NE(pd.hDC, nullptr);
  // Legal landscape: 14 x 8.5 inches at 300 dots an inch.
  EXPECT_EQ(GetDeviceCaps(pd.hDC, PHYSICALWIDTH), 4200);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, PHYSICALHEIGHT), 2550);
  DeleteDC(pd.hDC);
  mode = static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode));
  EXPECT_EQ(mode->dmPaperSize, DMPAPER_LEGAL);
  EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
  GlobalUnlock(pd.hDevMode);
  GlobalFree(pd.hDevMode);

  // Without a mode block the setting's printer prints on the locale's paper, and the block
  // comes back made.
  setenv("NORV_PRINTER", ("pdf:" + (drive_ / "a4.pdf").string()).c_str(), 1);
  unsetenv("LC_ALL");
  setenv("LC_PAPER", "de_DE.UTF-8", 1);
  PRINTDLGA plain{};
  plain.lStructSize = sizeof plain;
  plain.Flags = PD_RETURNDC;
  ASSERT_TRUE(PrintDlgA(&plain));
  EXPECT_EQ(GetDeviceCaps(plain.hDC, PHYSICALWIDTH), 2480);
  EXPECT_EQ(GetDeviceCaps(plain.hDC, PHYSICALHEIGHT), 3508);
  DeleteDC(plain.hDC);
  ASSERT_NE(plain.hDevMode, nullptr);
  mode = static_cast<DEVMODEA*>(GlobalLock(plain.hDevMode));
  EXPECT_EQ(mode->dmPaperSize, DMPAPER_A4);
  GlobalUnlock(plain.hDevMode);
  GlobalFree(plain.hDevMode);
  unsetenv("LC_PAPER");
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("NORV_PRINTER");
}

}  // namespace
