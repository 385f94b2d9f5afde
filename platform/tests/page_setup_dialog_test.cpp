// The page setup dialog: answered by the printer setting or as a user answers it, the paper it
// starts with (the locale's or the printing system's) and the one the user chooses, the margins
// it keeps, the printer and paper it hands on (DEVNAMES and DEVMODEA, for CreateDCA, whose PDF
// pages then have that size), and its two hooks, the paint hook drawing the sample page's text
// area itself.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "win/commdlg.h"
#include "win/gdi.h"
#include "win/gdi_print.h"
#include "win/memory.h"

namespace {

// Drives PageSetupDlgA from the call to the printed page. Either the NORV_PRINTER setting answers
// the dialog, or a modal dialog hook plays the user by filling in controls and sending the
// commands for OK or Cancel. The answers come back in the caller's record and in two global memory
// blocks, which small helpers lock and copy from, and which also feed CreateDCA to show that a
// document can be printed from them. The fixture prepares the locale, the drive folder and the
// message box answers that these runs depend on, and takes its hooks out afterwards.
struct Names {
  std::string driver, device;
  WORD is_default = 0;
};

// The offsets in DEVNAMES count from the start of the block, so they are added to a char pointer
// to it. The strings are copied before the unlock, as the pointer holds only while the block is
// locked. A block that cannot be locked, such as a null one, gives empty names.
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

// RECT has no comparison operator of its own, so the four sides are compared one by one.
bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The size member must be set or the call is refused. Everything else is zero, so both handles
// start null and the blocks found there afterwards came from the dialog.
PAGESETUPDLGA blank(DWORD flags) {
  PAGESETUPDLGA psd{};
  psd.lStructSize = sizeof psd;
  psd.Flags = flags;
  return psd;
}

// What a mode block says of the paper.
struct PaperOf {
  short paper = 0;
  short orientation = 0;
};

// Takes a member only if dmFields marks it as set. An unmarked one stays 0, which is neither a
// paper nor an orientation the tests expect, so a forgotten flag shows up as a failure.
PaperOf paper_of(HGLOBAL block) {
  PaperOf p;
  const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(block));
  if (!mode) return p;
  if (mode->dmFields & DM_PAPERSIZE) p.paper = mode->dmPaperSize;
  if (mode->dmFields & DM_ORIENTATION) p.orientation = mode->dmOrientation;
  GlobalUnlock(block);
  return p;
}

// The page size pdfinfo reads from a PDF file, in points ("595.276 x 841.89"), or nothing.
std::optional<std::pair<double, double>> pdf_page_size(const std::filesystem::path& pdf) {
  std::string info;
  // Numbers with the C locale's point.
  setenv("LC_ALL", "C.UTF-8", 1);
  const int status = norv::test::run_tool({"pdfinfo", pdf.string()}, &info);
  // LC_ALL outranks LC_PAPER, so leaving it set would hide the fixture's paper locale from the
  // next dialog in the caller's loop.
  unsetenv("LC_ALL");
  if (status != 0) return std::nullopt;
  const auto at = info.find("Page size:");
  if (at == std::string::npos) return std::nullopt;
  double width = 0, height = 0;
  // Both numbers must be read: "595.276 x 841.89" gives two, and a line that gives fewer counts as
  // no size.
  if (std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &width, &height) != 2) return std::nullopt;
  return std::pair{width, height};
}

// The members are new for each test, but the environment variables and the desktop hooks belong to
// the whole process, so they have to be set and cleared around every test.
class PageSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    // A printer setting inherited from outside would answer the dialog before a test could play
    // the user.
    unsetenv("NORV_PRINTER");
    // The tests below the paper tests were written for a place that prints on Letter.
    unsetenv("LC_ALL");
    // With LC_ALL gone this decides the starting paper, so tests that choose nothing else get
    // Letter.
    setenv("LC_PAPER", "en_US.UTF-8", 1);
    drive_ = norv::test::fresh_dir("page-setup-drive");
    // Drive P: stands for this folder, so a name typed as P:\page.pdf ends up inside it.
    setenv("NORV_DRIVE_P", drive_.c_str(), 1);
    // Message boxes are answered with OK at once and their text is kept. The function holds a
    // pointer to the fixture, so it has to be removed before the fixture goes.
    norv::desktop::set_message_box_answer([this](const std::string& text, const std::string&, UINT) {
      told_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    unsetenv("NORV_PRINTER");
    unsetenv("LC_PAPER");
    setenv("LC_ALL", "C.UTF-8", 1);
    // An empty saved value means that no test put a printing system in front, so there is nothing
    // to restore.
    if (!path_.empty()) setenv("PATH", path_.c_str(), 1);
    norv::desktop::set_modal_dialog_hook({});
    norv::desktop::set_message_box_answer({});
  }
  // A printing system whose `lpoptions` prints `options` comes first on the PATH.
  void printing_system(const std::string& options) {
    const auto bin = norv::test::fresh_dir("page-setup-lpoptions");
    // The options stand between single quotes in the shell script, so they must not contain a
    // single quote themselves.
    norv::test::write_file(bin / "lpoptions", "#!/bin/sh\necho '" + options + "'\n");
    ::chmod((bin / "lpoptions").c_str(), 0755);
    // Only the first call saves the PATH. Later calls in the same test build on that saved value,
    // so the folders do not pile up and the original can be put back.
    if (path_.empty()) path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + path_).c_str(), 1);
  }

  std::filesystem::path drive_;
  // The message box texts in the order they were shown.
  std::vector<std::string> told_;
  std::string path_;  // the PATH before a printing system was put in front
};

TEST_F(PageSetup, ThePaperStartsAsTheLocaleOrElseThePrintingSystemSays) {
  const auto pdf = drive_ / "default.pdf";
  // The setting answers the dialog without a user, so the paper that comes back is the one it
  // started with.
  setenv("NORV_PRINTER", ("pdf:" + pdf.string()).c_str(), 1);
  struct Case {
    const char* locale;  // LC_PAPER; null: unset, and LANG the C locale's
    const char* options;  // what `lpoptions` prints
    short paper;
    POINT size;  // thousandths of an inch
  };
  // The rows show the order of precedence. A locale with a country wins over the printing system,
  // so de_DE gives A4 although the option says Letter; with "C" or no locale the option decides;
  // with neither, A4 remains. The sizes are rounded from millimetres: 210 / 25.4 inches is 8267.7
  // thousandths, so 8268.
  const Case cases[] = {
      {"de_DE.UTF-8", "media=Letter", DMPAPER_A4, {8268, 11693}},
      {"en_US.UTF-8", "media=a4", DMPAPER_LETTER, {8500, 11000}},
      {"fr_CA.UTF-8", "", DMPAPER_LETTER, {8500, 11000}},
      {"C", "copies=1 media=na_legal_8.5x14in sides=one-sided", DMPAPER_LEGAL, {8500, 14000}},
      {nullptr, "PageSize=A5", DMPAPER_A5, {5827, 8268}},
      {nullptr, "", DMPAPER_A4, {8268, 11693}},
  };
  const char* lang = std::getenv("LANG");
  // The value is copied into a string because the pointer from getenv may not survive the setenv
  // that follows.
  const std::string kept_lang = lang != nullptr ? lang : "";
  // A country in the inherited LANG would supply a paper size in the rows that unset LC_PAPER.
  setenv("LANG", "C.UTF-8", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale != nullptr ? c.locale : "no locale");
    if (c.locale != nullptr) setenv("LC_PAPER", c.locale, 1);
    else unsetenv("LC_PAPER");
    printing_system(c.options);
    PAGESETUPDLGA psd = blank(PSD_INTHOUSANDTHSOFINCHES);
    ASSERT_TRUE(PageSetupDlgA(&psd));
    EXPECT_EQ(psd.ptPaperSize.x, c.size.x);
    EXPECT_EQ(psd.ptPaperSize.y, c.size.y);
    ASSERT_NE(psd.hDevMode, nullptr);
    EXPECT_EQ(paper_of(psd.hDevMode).paper, c.paper);
    EXPECT_EQ(paper_of(psd.hDevMode).orientation, DMORIENT_PORTRAIT);
    // The dialog allocated both blocks and the caller has to free them; each round starts again
    // with null handles.
    GlobalFree(psd.hDevMode);
    GlobalFree(psd.hDevNames);
  }
  if (kept_lang.empty()) unsetenv("LANG");
  else setenv("LANG", kept_lang.c_str(), 1);
}

TEST_F(PageSetup, TheUserChoosesThePaperAndItsOrientationAndThePdfPagesHaveThatSize) {
  // Without pdfinfo every other check still runs, and the test reports itself as skipped only at
  // its very end.
  const bool measure = norv::test::have_tool("pdfinfo");
  struct Case {
    int index;  // in the dialog's list
    const char* label;
    bool landscape;
    short paper;
    POINT size;                  // hundredths of a millimetre, as the paper lies
    double width, height;        // PDF points
  };
  // Landscape swaps the two sides in both units: A4 is 210 mm or 595.28 points wide upright, and
  // 297 mm or 841.89 points wide on its side. A4 appears twice, so the file name carries the
  // orientation as well as the index.
  const Case cases[] = {
      {0, "A4, 210 x 297 mm", false, DMPAPER_A4, {21000, 29700}, 595.28, 841.89},
      {0, "A4, 210 x 297 mm", true, DMPAPER_A4, {29700, 21000}, 841.89, 595.28},
      {1, "Letter, 8.5 x 11 in", true, DMPAPER_LETTER, {27940, 21590}, 792, 612},
      {2, "Legal, 8.5 x 14 in", false, DMPAPER_LEGAL, {21590, 35560}, 612, 1008},
      {3, "A5, 148 x 210 mm", true, DMPAPER_A5, {21000, 14800}, 595.28, 419.53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + (c.landscape ? " landscape" : " portrait"));
    const auto pdf = drive_ / (std::to_string(c.index) + (c.landscape ? "-landscape.pdf" : "-portrait.pdf"));
    std::vector<std::string> offered;
    // The hook refers to locals of this round. That holds because it runs inside the PageSetupDlgA
    // call below, and the next round installs a new one.
    norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
      HWND list = GetDlgItem(dialog, cmb2);
      offered.clear();
      for (LRESULT i = 0, n = SendMessageA(list, CB_GETCOUNT, 0, 0); i < n; ++i) {
        // CB_GETLBTEXT is given no buffer size, so the buffer must be longer than the longest
        // label in the list.
        char text[64] = {};
        SendMessageA(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        offered.emplace_back(text);
      }
      SendMessageA(list, CB_SETCURSEL, WPARAM(c.index), 0);
      // CB_SETCURSEL changes the selection without notifying the parent, so the notification a
      // real click would cause is sent by hand.
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb2, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
      const int button = c.landscape ? rad2 : rad1;
      CheckRadioButton(dialog, rad1, rad2, button);
      // Checking the radio button only moves the mark; this message is what tells the dialog that
      // the orientation was clicked.
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
      SetDlgItemTextA(dialog, edt1, pdf.string().c_str());
      // OK comes last, because the dialog reads the controls when it arrives.
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    });
    PAGESETUPDLGA psd = blank(PSD_INHUNDREDTHSOFMILLIMETERS);
    ASSERT_TRUE(PageSetupDlgA(&psd));
    EXPECT_EQ(offered, (std::vector<std::string>{"A4, 210 x 297 mm", "Letter, 8.5 x 11 in", "Legal, 8.5 x 14 in",
                                                 "A5, 148 x 210 mm"}));
    EXPECT_EQ(psd.ptPaperSize.x, c.size.x);
    EXPECT_EQ(psd.ptPaperSize.y, c.size.y);
    const PaperOf chosen = paper_of(psd.hDevMode);
    EXPECT_EQ(chosen.paper, c.paper);
    EXPECT_EQ(chosen.orientation, c.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);

    // The printer's DC, made from the names and the mode, prints pages of the paper as it lies.
    const Names names = names_of(psd.hDevNames);
    // The mode has to stay locked until CreateDCA has returned, since the call reads through this
    // pointer.
    const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(psd.hDevMode));
    HDC dc = CreateDCA(names.driver.c_str(), names.device.c_str(), nullptr, mode);
    GlobalUnlock(psd.hDevMode);
    ASSERT_NE(dc, nullptr);
    // The printer's DC has 300 dots to the inch and a point is 1/72 inch: 595.28 x 300 / 72 is
    // 2480.3, and whole dots allow a difference of one.
    EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALWIDTH), c.width * 300 / 72, 1);
    EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALHEIGHT), c.height * 300 / 72, 1);
    // The unprintable strip is the same on the left and the right, so the printable width is the
    // paper less twice the offset.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, PHYSICALWIDTH) - 2 * GetDeviceCaps(dc, PHYSICALOFFSETX));
    DOCINFOA doc{sizeof doc, "Paper", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    if (measure) {
      const auto size = pdf_page_size(pdf);
      // The file is read only after EndDoc and DeleteDC, when the document is finished.
      ASSERT_TRUE(size.has_value());
      EXPECT_NEAR(size->first, c.width, 0.5);
      EXPECT_NEAR(size->second, c.height, 0.5);
    }
    GlobalFree(psd.hDevMode);
    GlobalFree(psd.hDevNames);
  }
  if (!measure) GTEST_SKIP() << "pdfinfo is not installed: the PDF page sizes were not read";
}

TEST_F(PageSetup, APaperTheCallerFixesStaysAndTheSampleLiesAsItDoes) {
  // The caller's mode: A5 landscape; the paper and the orientation cannot be changed.
  PAGESETUPDLGA psd = blank(PSD_INTHOUSANDTHSOFINCHES | PSD_DISABLEPAPER | PSD_DISABLEORIENTATION |
                            PSD_ENABLEPAGEPAINTHOOK);
  // The test supplies this block, zeroed so that no stray member counts. It is freed through the
  // record afterwards, along with the names the dialog made.
  psd.hDevMode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
  auto* mode = static_cast<DEVMODEA*>(GlobalLock(psd.hDevMode));
  mode->dmSize = sizeof(DEVMODEA);
  // The flags mark which members count; without them the paper and the orientation below would be
  // read as not given.
  mode->dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  mode->dmPaperSize = DMPAPER_A5;
  mode->dmOrientation = DMORIENT_LANDSCAPE;
  GlobalUnlock(psd.hDevMode);
  // A lambda that becomes a plain function pointer cannot capture, so the value leaves through a
  // static.
  static WPARAM g_paper = 0;
  psd.lpfnPagePaintHook = [](HWND, UINT message, WPARAM wparam, LPARAM) -> UINT_PTR {
    if (message == WM_PSD_PAGESETUPDLG) g_paper = wparam;
    return FALSE;
  };
  // Starts as true, so the test fails if the hook is never called.
  bool enabled = true;
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    // One control stands for each disabling flag, and either of them being enabled is enough to
    // fail.
    enabled = IsWindowEnabled(GetDlgItem(dialog, cmb2)) || IsWindowEnabled(GetDlgItem(dialog, rad1));
    SetDlgItemTextA(dialog, edt1, (drive_ / "fixed.pdf").string().c_str());
    // Paints the dialog right away, so that the paint hook has been called before OK closes it.
    UpdateWindow(dialog);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });
  ASSERT_TRUE(PageSetupDlgA(&psd));
  EXPECT_FALSE(enabled);
  EXPECT_EQ(LOWORD(g_paper), WORD(DMPAPER_A5));
  EXPECT_EQ(HIWORD(g_paper), 0x0003) << "landscape";
  // A5 on its side is 210 mm wide and 148 mm high, which gives 8268 by 5827 thousandths of an
  // inch.
  EXPECT_EQ(psd.ptPaperSize.x, 8268);
  EXPECT_EQ(psd.ptPaperSize.y, 5827);
  EXPECT_EQ(paper_of(psd.hDevMode).paper, DMPAPER_A5);
  GlobalFree(psd.hDevMode);
  GlobalFree(psd.hDevNames);
}

TEST_F(PageSetup, TheSettingAnswersWithoutAsking) {
  const auto pdf = drive_ / "setting.pdf";
  setenv("NORV_PRINTER", ("pdf:" + pdf.string()).c_str(), 1);
  // Both rows describe the same page in different units: a margin of one inch is 1000 or 2540, and
  // the smallest margin of a quarter inch is 250 or 635.
  const struct {
    DWORD flags;
    POINT paper;
    LONG margin, minimum;
  } units[] = {{PSD_INTHOUSANDTHSOFINCHES, {8500, 11000}, 1000, 250},
               {PSD_INHUNDREDTHSOFMILLIMETERS, {21590, 27940}, 2540, 635}};
  for (const auto& u : units) {
    PAGESETUPDLGA psd = blank(u.flags);
    // No dialog hook is installed here, so the call has to come back without a user.
    ASSERT_TRUE(PageSetupDlgA(&psd));
    EXPECT_EQ(psd.ptPaperSize.x, u.paper.x);
    EXPECT_EQ(psd.ptPaperSize.y, u.paper.y);
    EXPECT_TRUE(same(psd.rtMargin, RECT{u.margin, u.margin, u.margin, u.margin}));
    EXPECT_TRUE(same(psd.rtMinMargin, RECT{u.minimum, u.minimum, u.minimum, u.minimum}));
    Names names = names_of(psd.hDevNames);
    EXPECT_EQ(names.driver, "norv");
    // The device name carries the whole path, so CreateDCA needs nothing else to know which file
    // to write.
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
  // Four different values are used so that sides swapped on the way would be noticed.
  kept.rtMargin = RECT{500, 600, 700, 800};
  ASSERT_TRUE(PageSetupDlgA(&kept));
  EXPECT_TRUE(same(kept.rtMargin, RECT{500, 600, 700, 800}));
  GlobalFree(kept.hDevNames);

  setenv("NORV_PRINTER", "cancel", 1);
  PAGESETUPDLGA cancelled = blank(0);
  EXPECT_FALSE(PageSetupDlgA(&cancelled));
  // FALSE with an error code of 0 is how a cancelled dialog is told apart from a failed one, and
  // no names block is handed over.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(cancelled.hDevNames, nullptr);
}

TEST_F(PageSetup, BadCallsFail) {
  PAGESETUPDLGA psd = blank(0);
  // Any size other than that of the record must be refused before the rest of it is used.
  psd.lStructSize = 40;
  EXPECT_FALSE(PageSetupDlgA(&psd));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  psd = blank(PSD_RETURNDEFAULT);
  // Asking for the defaults requires both handles to be null, so a names block makes the call
  // fail. The block remains the test's to free.
  psd.hDevNames = GlobalAlloc(GMEM_MOVEABLE, 16);
  EXPECT_FALSE(PageSetupDlgA(&psd));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_RETDEFFAILURE);
  GlobalFree(psd.hDevNames);
  // Neither a foreign driver name nor an unknown device may yield a DC, even when the other
  // argument looks usable or is absent.
  EXPECT_EQ(CreateDCA("other", "pdf:/tmp/x.pdf", nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateDCA(nullptr, "no such printer", nullptr, nullptr), nullptr);
}

// One way of filling in the dialog. The margins are text in inches and the result is in
// thousandths, so "0.5" becomes 500. Rows that are refused leave the result empty, and it is not
// compared.
struct Typed {
  const char* name;
  const char* margins[4];  // left, top, right, bottom
  const char* file_name;
  bool chosen;
  RECT result;
  const char* told;  // the first message the user was shown, or ""
};

// Derives from the fixture, so every row gets its own fresh drive folder and an empty list of
// messages.
class PageSetupAnswers : public PageSetup, public ::testing::WithParamInterface<Typed> {};

// The test framework finds this by argument lookup, so it must stay in the same namespace as the
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const Typed& t, std::ostream* out) { *out << t.name; }

TEST_P(PageSetupAnswers, AnswersAsTheUserChose) {
  const Typed& t = GetParam();
  std::vector<std::string> shown;
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    // The fields are read before they are typed over, because the margins the caller passed in
    // should be showing in them.
    for (int id : {edt4, edt5, edt6, edt7}) {
      char text[32] = {};
      GetDlgItemTextA(dialog, id, text, sizeof text);
      shown.push_back(text);
    }
    // This order, left, top, right, bottom, has to match the order of the margins in each row.
    const int ids[4] = {edt4, edt5, edt6, edt7};
    for (int i = 0; i < 4; ++i) SetDlgItemTextA(dialog, ids[i], t.margins[i]);
    SetDlgItemTextA(dialog, edt1, t.file_name);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });
  PAGESETUPDLGA psd = blank(PSD_INTHOUSANDTHSOFINCHES | PSD_MARGINS);
  // Shown in inches without trailing zeros: 1250 becomes "1.25" and 1000 becomes "1".
  psd.rtMargin = RECT{1250, 750, 1000, 500};
  BOOL chosen = PageSetupDlgA(&psd);
  EXPECT_EQ(shown, (std::vector<std::string>{"1.25", "0.75", "1", "0.5"}));
  EXPECT_EQ(chosen != FALSE, t.chosen);
  EXPECT_EQ(told_.empty() ? std::string() : told_.front(), t.told);
  // A refused answer hands over no names block, so there is nothing further to compare or free.
  if (!chosen) {
    EXPECT_EQ(psd.hDevNames, nullptr);
    return;
  }
  EXPECT_TRUE(same(psd.rtMargin, t.result));
  // The typed name on drive P: comes back as the path of the file in the drive folder.
  EXPECT_EQ(names_of(psd.hDevNames).device, "pdf:" + (drive_ / "page.pdf").string());
  GlobalFree(psd.hDevNames);
}

// The rows for a margin too small, margins too large together and a margin that is no number all
// expect this one message, compared word for word.
const char* const kMarginRule =
    "Each margin must be a number of inches no smaller than the printer's own (0.25), and together they must leave "
    "room on the page.";

// The limits are inclusive at the bottom: 0.25 is accepted and 0.1 is not. On Letter, 4.5 + 4
// inches use up the whole width of 8.5, so no room is left. The row names become test names, so
// they are kept to letters and underscores.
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
  // Messages are kept in the order of arrival, because the test compares the sequence and not just
  // which ones came.
  std::vector<UINT> setup, paint;
  LPARAM init_record = 0;
  RECT full{}, margins{}, greek{};
};
// The hooks are plain functions and reach the test's record through this pointer. It has to be set
// before the dialog opens and cleared afterwards, since the record is a local of the test.
Heard* g_heard = nullptr;

// For WM_INITDIALOG the last parameter is the caller's own record, which the test compares by
// address. Returning 0 leaves the handling of each message to the dialog.
UINT_PTR CALLBACK setup_hook(HWND, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) g_heard->init_record = lparam;
  g_heard->setup.push_back(message);
  return 0;
}

// The parameters change meaning with the message. The first message packs paper details into
// wparam and returns before lparam is taken for a rectangle; for the later ones wparam is the DC
// and lparam the rectangle to draw in. FALSE lets the dialog draw that part itself, while TRUE
// says the hook has done so.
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
    // The picture is taken before Cancel is sent, while the window still exists.
    picture = norv::desktop::capture_window(dialog);
    RECT window{};
    GetWindowRect(dialog, &window);
    // The origin starts as client point (0, 0), becomes a screen point here and then loses the
    // window's corner. With a window at (100, 100) and its client area at (104, 130), the offset
    // is (4, 30).
    ClientToScreen(dialog, &client_origin);
    client_origin.x -= window.left;
    client_origin.y -= window.top;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
  });
  PAGESETUPDLGA psd = blank(PSD_INTHOUSANDTHSOFINCHES | PSD_ENABLEPAGESETUPHOOK | PSD_ENABLEPAGEPAINTHOOK);
  psd.lpfnPageSetupHook = setup_hook;
  psd.lpfnPagePaintHook = paint_hook;
  EXPECT_FALSE(PageSetupDlgA(&psd));
  // Cleared before the assertions, since a failing one leaves the function and the record with it.
  g_heard = nullptr;
  ASSERT_FALSE(heard.setup.empty());
  EXPECT_EQ(heard.setup.front(), UINT(WM_INITDIALOG));
  EXPECT_EQ(heard.init_record, reinterpret_cast<LPARAM>(&psd));
  // Five entries must exist before the first five are copied. More may follow, because each
  // repaint sends the sequence again.
  ASSERT_GE(heard.paint.size(), 5u);
  EXPECT_EQ(std::vector<UINT>(heard.paint.begin(), heard.paint.begin() + 5),
            (std::vector<UINT>{WM_PSD_PAGESETUPDLG, WM_PSD_FULLPAGERECT, WM_PSD_MINMARGINRECT, WM_PSD_MARGINRECT,
                               WM_PSD_GREEKTEXTRECT}));
  // The sample keeps the paper's proportions, the text lies within the margins.
  const RECT& full = heard.full;
  double aspect = double(full.right - full.left) / double(full.bottom - full.top);
  // 8.5 / 11 is about 0.773; the tolerance allows for sides rounded to whole pixels in a small
  // sample.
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
  // The right and bottom sides of a rectangle lie just outside the filled area, so the last red
  // pixel is one less each way.
  EXPECT_EQ(at(heard.greek.right - 1, heard.greek.bottom - 1), 0xFF0000u);
  // One pixel in from the page's corner lies within the page but outside the margins, where the
  // hook's red must not reach.
  EXPECT_EQ(at(full.left + 1, full.top + 1), 0xFFFFFFu);
}

}  // namespace
