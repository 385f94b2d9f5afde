// The page setup dialog: answered by the printer setting or as a user answers it, the margins
// it keeps, the printer it hands on (DEVNAMES, for CreateDCA), and its two hooks, the paint
// hook drawing the sample page's text area itself.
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

struct Names {
  std::string driver, device;
  WORD is_default = 0;
};

Names names_of(HGLOBAL block) {
  Names n;
  const auto* record = static_cast<const DEVNAMES*>(GlobalLock(block));
  if (!record) return n;
  const char* text = reinterpret_cast<const char*>(record);
  n.driver = text + record->wDriverOffset;
  n.device = text + record->wDeviceOffset;
  n.is_default = record->wDefault;
  GlobalUnlock(block);
  return n;
}

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

PAGESETUPDLGA blank(DWORD flags) {
  PAGESETUPDLGA psd{};
  psd.lStructSize = sizeof psd;
  psd.Flags = flags;
  return psd;
}

class PageSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("NORV_PRINTER");
    drive_ = norv::test::fresh_dir("page-setup-drive");
    setenv("NORV_DRIVE_P", drive_.c_str(), 1);
    norv::desktop::set_message_box_answer([this](const std::string& text, const std::string&, UINT) {
      told_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    unsetenv("NORV_PRINTER");
    norv::desktop::set_modal_dialog_hook({});
    norv::desktop::set_message_box_answer({});
  }
  std::filesystem::path drive_;
  std::vector<std::string> told_;
};

TEST_F(PageSetup, TheSettingAnswersWithoutAsking) {
  const auto pdf = drive_ / "setting.pdf";
  setenv("NORV_PRINTER", ("pdf:" + pdf.string()).c_str(), 1);
  const struct {
    DWORD flags;
    POINT paper;
    LONG margin, minimum;
  } units[] = {{PSD_INTHOUSANDTHSOFINCHES, {8500, 11000}, 1000, 250},
               {PSD_INHUNDREDTHSOFMILLIMETERS, {21590, 27940}, 2540, 635}};
  for (const auto& u : units) {
    PAGESETUPDLGA psd = blank(u.flags);
    ASSERT_TRUE(PageSetupDlgA(&psd));
    EXPECT_EQ(psd.ptPaperSize.x, u.paper.x);
    EXPECT_EQ(psd.ptPaperSize.y, u.paper.y);
    EXPECT_TRUE(same(psd.rtMargin, RECT{u.margin, u.margin, u.margin, u.margin}));
    EXPECT_TRUE(same(psd.rtMinMargin, RECT{u.minimum, u.minimum, u.minimum, u.minimum}));
    Names names = names_of(psd.hDevNames);
    EXPECT_EQ(names.driver, "norv");
    EXPECT_EQ(names.device, "pdf:" + pdf.string());
    EXPECT_EQ(names.is_default, DN_DEFAULTPRN);
    // The class library makes the printer's DC from the names.
    HDC dc = CreateDCA(names.driver.c_str(), names.device.c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc{sizeof doc, "Page", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_TRUE(std::filesystem::exists(pdf));
    GlobalFree(psd.hDevNames);
  }
  // Margins the caller gives are kept.
  PAGESETUPDLGA kept = blank(PSD_MARGINS);
  kept.rtMargin = RECT{500, 600, 700, 800};
  ASSERT_TRUE(PageSetupDlgA(&kept));
  EXPECT_TRUE(same(kept.rtMargin, RECT{500, 600, 700, 800}));
  GlobalFree(kept.hDevNames);

  setenv("NORV_PRINTER", "cancel", 1);
  PAGESETUPDLGA cancelled = blank(0);
  EXPECT_FALSE(PageSetupDlgA(&cancelled));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(cancelled.hDevNames, nullptr);
}

TEST_F(PageSetup, BadCallsFail) {
  PAGESETUPDLGA psd = blank(0);
  psd.lStructSize = 40;
  EXPECT_FALSE(PageSetupDlgA(&psd));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  psd = blank(PSD_RETURNDEFAULT);
  psd.hDevNames = GlobalAlloc(GMEM_MOVEABLE, 16);
  EXPECT_FALSE(PageSetupDlgA(&psd));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_RETDEFFAILURE);
  GlobalFree(psd.hDevNames);
  EXPECT_EQ(CreateDCA("other", "pdf:/tmp/x.pdf", nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateDCA(nullptr, "no such printer", nullptr, nullptr), nullptr);
}

struct Typed {
  const char* name;
  const char* margins[4];  // left, top, right, bottom
  const char* file_name;
  bool chosen;
  RECT result;
  const char* told;  // the first message the user was shown, or ""
};

class PageSetupAnswers : public PageSetup, public ::testing::WithParamInterface<Typed> {};

void PrintTo(const Typed& t, std::ostream* out) { *out << t.name; }

TEST_P(PageSetupAnswers, AnswersAsTheUserChose) {
  const Typed& t = GetParam();
  std::vector<std::string> shown;
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    for (int id : {edt4, edt5, edt6, edt7}) {
      char text[32] = {};
      GetDlgItemTextA(dialog, id, text, sizeof text);
      shown.push_back(text);
    }
    const int ids[4] = {edt4, edt5, edt6, edt7};
    for (int i = 0; i < 4; ++i) SetDlgItemTextA(dialog, ids[i], t.margins[i]);
    SetDlgItemTextA(dialog, edt1, t.file_name);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });
  PAGESETUPDLGA psd = blank(PSD_INTHOUSANDTHSOFINCHES | PSD_MARGINS);
  psd.rtMargin = RECT{1250, 750, 1000, 500};
  BOOL chosen = PageSetupDlgA(&psd);
  EXPECT_EQ(shown, (std::vector<std::string>{"1.25", "0.75", "1", "0.5"}));
  EXPECT_EQ(chosen != FALSE, t.chosen);
  EXPECT_EQ(told_.empty() ? std::string() : told_.front(), t.told);
  if (!chosen) {
    EXPECT_EQ(psd.hDevNames, nullptr);
    return;
  }
  EXPECT_TRUE(same(psd.rtMargin, t.result));
  EXPECT_EQ(names_of(psd.hDevNames).device, "pdf:" + (drive_ / "page.pdf").string());
  GlobalFree(psd.hDevNames);
}

const char* const kMarginRule =
    "Each margin must be a number of inches no smaller than the printer's own (0.25), and together they must leave "
    "room on the page.";

INSTANTIATE_TEST_SUITE_P(
    Margins, PageSetupAnswers,
    ::testing::Values(Typed{"chosen", {"0.5", "0.75", "1.5", "2"}, "P:\\page.pdf", true, {500, 750, 1500, 2000}, ""},
                      Typed{"smallest", {"0.25", "0.25", ".25", "0.250"}, "P:\\page.pdf", true, {250, 250, 250, 250}, ""},
                      Typed{"below_the_printers", {"0.1", "1", "1", "1"}, "P:\\page.pdf", false, {}, kMarginRule},
                      Typed{"no_room_left", {"4.5", "1", "4", "1"}, "P:\\page.pdf", false, {}, kMarginRule},
                      Typed{"not_a_number", {"1", "one", "1", "1"}, "P:\\page.pdf", false, {}, kMarginRule},
                      Typed{"no_file", {"1", "1", "1", "1"}, "", false, {}, "Type the name of the PDF file to print to."}),
    [](const ::testing::TestParamInfo<Typed>& param) { return std::string(param.param.name); });

// What the hooks were sent, for the test that draws the sample's text area itself.
struct Heard {
  std::vector<UINT> setup, paint;
  LPARAM init_record = 0;
  RECT full{}, margins{}, greek{};
};
Heard* g_heard = nullptr;

UINT_PTR CALLBACK setup_hook(HWND, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) g_heard->init_record = lparam;
  g_heard->setup.push_back(message);
  return 0;
}

UINT_PTR CALLBACK paint_hook(HWND, UINT message, WPARAM wparam, LPARAM lparam) {
  g_heard->paint.push_back(message);
  if (message == WM_PSD_PAGESETUPDLG) {
    EXPECT_EQ(LOWORD(wparam), DMPAPER_LETTER);
    EXPECT_EQ(HIWORD(wparam), 0x0007);
    return FALSE;
  }
  RECT* rect = reinterpret_cast<RECT*>(lparam);
  if (message == WM_PSD_FULLPAGERECT) g_heard->full = *rect;
  if (message == WM_PSD_MARGINRECT) g_heard->margins = *rect;
  if (message != WM_PSD_GREEKTEXTRECT) return FALSE;
  // The picture goes where the text would: red here.
  g_heard->greek = *rect;
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(reinterpret_cast<HDC>(wparam), rect, red);
  DeleteObject(red);
  return TRUE;
}

TEST_F(PageSetup, TheHooksSeeTheDialogAndDrawTheSampleText) {
  Heard heard;
  g_heard = &heard;
  norv::desktop::Image picture;
  POINT client_origin{};  // where the client area starts in the picture of the window
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    picture = norv::desktop::capture_window(dialog);
    RECT window{};
    GetWindowRect(dialog, &window);
    ClientToScreen(dialog, &client_origin);
    client_origin.x -= window.left;
    client_origin.y -= window.top;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
  });
  PAGESETUPDLGA psd = blank(PSD_INTHOUSANDTHSOFINCHES | PSD_ENABLEPAGESETUPHOOK | PSD_ENABLEPAGEPAINTHOOK);
  psd.lpfnPageSetupHook = setup_hook;
  psd.lpfnPagePaintHook = paint_hook;
  EXPECT_FALSE(PageSetupDlgA(&psd));
  g_heard = nullptr;
  ASSERT_FALSE(heard.setup.empty());
  EXPECT_EQ(heard.setup.front(), UINT(WM_INITDIALOG));
  EXPECT_EQ(heard.init_record, reinterpret_cast<LPARAM>(&psd));
  ASSERT_GE(heard.paint.size(), 5u);
  EXPECT_EQ(std::vector<UINT>(heard.paint.begin(), heard.paint.begin() + 5),
            (std::vector<UINT>{WM_PSD_PAGESETUPDLG, WM_PSD_FULLPAGERECT, WM_PSD_MINMARGINRECT, WM_PSD_MARGINRECT,
                               WM_PSD_GREEKTEXTRECT}));
  // The sample keeps the paper's proportions, the text lies within the margins.
  const RECT& full = heard.full;
  double aspect = double(full.right - full.left) / double(full.bottom - full.top);
  EXPECT_NEAR(aspect, 8.5 / 11.0, 0.02);
  EXPECT_GE(heard.greek.left, heard.margins.left);
  EXPECT_LE(heard.greek.right, heard.margins.right);
  EXPECT_GT(heard.margins.left, full.left);
  EXPECT_GT(heard.greek.right - heard.greek.left, 10);
  ASSERT_GT(picture.width, 0);
  // The text area shows the hook's red all over, and the page around it stays white.
  auto at = [&](LONG x, LONG y) { return picture.at(client_origin.x + x, client_origin.y + y); };
  EXPECT_EQ(at(heard.greek.left, heard.greek.top), 0xFF0000u);
  EXPECT_EQ(at((heard.greek.left + heard.greek.right) / 2, (heard.greek.top + heard.greek.bottom) / 2), 0xFF0000u);
  EXPECT_EQ(at(heard.greek.right - 1, heard.greek.bottom - 1), 0xFF0000u);
  EXPECT_EQ(at(full.left + 1, full.top + 1), 0xFFFFFFu);
}

}  // namespace
