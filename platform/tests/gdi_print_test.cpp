// Printing: the print dialog answers from the setting, printer DCs report a 300 dpi page, and a
// printed page becomes a PDF that renders like the same drawing on screen.
#include "gdi_test_util.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"

namespace {

// While it lives, printers start with the paper of a place that prints on Letter (the tests'
// LC_ALL, which would decide the paper, gives way to LC_PAPER).
class LetterPaper {
 public:
  LetterPaper() {
    unsetenv("LC_ALL");
    setenv("LC_PAPER", "en_US.UTF-8", 1);
  }
  ~LetterPaper() {
    unsetenv("LC_PAPER");
    setenv("LC_ALL", "C.UTF-8", 1);
  }
  LetterPaper(const LetterPaper&) = delete;
  LetterPaper& operator=(const LetterPaper&) = delete;
};

HDC print_dialog_dc() {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDC;
  if (!PrintDlgA(&pd)) return nullptr;
  return pd.hDC;
}

TEST(GdiPrint, DialogAnswersFromTheSetting) {
  const LetterPaper letter;
  setenv("NORV_PRINTER", "cancel", 1);
  EXPECT_EQ(print_dialog_dc(), nullptr);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  setenv("NORV_PRINTER", "bogus", 1);
  EXPECT_EQ(print_dialog_dc(), nullptr);
  EXPECT_EQ(CommDlgExtendedError(), PDERR_PRINTERNOTFOUND);
  auto pdf = norv::test::root() / "dialog.pdf";
  setenv("NORV_PRINTER", ("pdf:" + pdf.string()).c_str(), 1);
  HDC dc = print_dialog_dc();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
  EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_BITBLT);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2550);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES) + 2 * GetDeviceCaps(dc, PHYSICALOFFSETX), 2550);
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 203);
  // A document that is aborted leaves no file behind.
  DOCINFOA doc{sizeof doc, "Aborted", nullptr, nullptr, 0};
  EXPECT_GT(StartDocA(dc, &doc), 0);
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  DeleteDC(dc);
}

TEST(GdiPrint, AFailedDocumentLeavesItsReasonAsTheLastError) {
  const auto folder = norv::test::fresh_dir("print-errors");
  struct Case {
    const char* name;
    std::filesystem::path pdf;
    DWORD error;
  };
  std::filesystem::create_directories(folder / "locked");
  std::filesystem::permissions(folder / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const Case cases[] = {{"a folder that is not there", folder / "missing" / "page.pdf", ERROR_PATH_NOT_FOUND},
                        {"a folder that takes no files", folder / "locked" / "page.pdf", ERROR_ACCESS_DENIED}};
  for (const Case& c : cases) {
    // Running as root, a folder without write permission still takes files.
    if (c.error == ERROR_ACCESS_DENIED && ::geteuid() == 0) continue;
    setenv("NORV_PRINTER", ("pdf:" + c.pdf.string()).c_str(), 1);
    HDC dc = print_dialog_dc();
    ASSERT_NE(dc, nullptr) << c.name;
    DOCINFOA doc{sizeof doc, "Nowhere", nullptr, nullptr, 0};
    SetLastError(0);
    EXPECT_EQ(StartDocA(dc, &doc), SP_ERROR) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    DeleteDC(dc);
  }
  std::filesystem::permissions(folder / "locked", std::filesystem::perms::owner_all);
  SetLastError(0);
  EXPECT_EQ(StartPage(nullptr), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

void draw_sample(HDC dc) {
  HFONT font = CreateFontA(-60, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 128));
  TextOutA(dc, 100, 100, "Printed page", 12);
  HPEN pen = CreatePen(PS_SOLID, 5, RGB(200, 0, 0));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  MoveToEx(dc, 100, 300, nullptr);
  LineTo(dc, 1500, 900);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 90, 90, 900, 200);
  // A 16 x 16 gradient picture stretched to 640 x 640.
  auto info = gdi_test::info(16, 16, 24);
  std::vector<BYTE> bits(16 * 48);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bits[y * 48 + x * 3] = static_cast<BYTE>(x * 16);
      bits[y * 48 + x * 3 + 1] = static_cast<BYTE>(y * 16);
      bits[y * 48 + x * 3 + 2] = 128;
    }
  StretchDIBits(dc, 200, 1000, 640, 640, 0, 0, 16, 16, bits.data(), info.get(), DIB_RGB_COLORS, SRCCOPY);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_font);
  DeleteObject(pen);
  DeleteObject(font);
}

TEST(GdiPrint, PrintedPageMatchesTheScreenRendering) {
  const LetterPaper letter;
  if (!norv::test::have_tool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  auto pdf = norv::test::root() / "page.pdf";
  setenv("NORV_PRINTER", ("pdf:" + pdf.string()).c_str(), 1);
  HDC dc = print_dialog_dc();
  ASSERT_NE(dc, nullptr);
  DOCINFOA doc{sizeof doc, "Sample", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  draw_sample(dc);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
  int margin = GetDeviceCaps(dc, PHYSICALOFFSETX);
  DeleteDC(dc);
  ASSERT_TRUE(std::filesystem::exists(pdf));

  // The same drawing on a screen-side surface of the printable size.
  gdi_test::Canvas screen(width, height, 0x00FFFFFF);
  draw_sample(screen.dc);

  auto prefix = norv::test::root() / "page";
  ASSERT_EQ(norv::test::run_tool({"pdftoppm", "-r", "300", "-png", "-singlefile", pdf.string(), prefix.string()}), 0);
  norv::desktop::Image rendered;
  ASSERT_TRUE(norv::desktop::load_png(prefix.string() + ".png", &rendered));
  ASSERT_EQ(rendered.width, 2550);
  ASSERT_EQ(rendered.height, 3300);
  // The PDF renderer may resample edges by up to a pixel: each channel of a printed pixel must lie
  // within the range of the screen pixels around the same place (with a little slack).
  long differing = 0, inked = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t printed = rendered.at(x + margin, y + margin);
      if (screen.at(x, y) != 0xFFFFFF) ++inked;
      bool match = true;
      for (int shift : {0, 8, 16}) {
        int low = 255, high = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            int v = int((screen.at(std::clamp(x + dx, 0, width - 1), std::clamp(y + dy, 0, height - 1)) >> shift) & 0xFF);
            low = std::min(low, v);
            high = std::max(high, v);
          }
        int p = int((printed >> shift) & 0xFF);
        match = match && p >= low - 16 && p <= high + 16;
      }
      if (!match) ++differing;
    }
  }
  EXPECT_GT(inked, 400000);  // the sample really drew something
  EXPECT_LT(differing, static_cast<long>(width) * height / 1000) << differing << " pixels differ";
  // The margin stays white.
  EXPECT_EQ(rendered.at(10, 10), 0xFFFFFFu);
}

// Occurrences of `word` in `text`.
std::size_t count_of(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++count;
  return count;
}

TEST(GdiPrint, TextDrawnOnAPageIsTextInThePdf) {
  if (!norv::test::have_tool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  auto pdf = norv::test::root() / "text.pdf";
  HDC dc = CreateDCA("norv", ("pdf:" + pdf.string()).c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOA doc{sizeof doc, "Text", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &doc), 0);
  SetBkMode(dc, TRANSPARENT);
  struct Run {
    int page, x, y, height;
    const char* text;
  };
  // Lines of several sizes, one line of two runs side by side, and a run above the page that
  // nobody sees and so is not text either.
  const Run runs[] = {{0, 100, 100, -40, "Quartz heading"},   {0, 100, 300, -90, "Bigger zebra line"},
                      {0, 100, 600, -30, "small print"},      {0, 600, 600, -30, "beside it"},
                      {0, 100, -500, -30, "nowhere"},          {1, 200, 1200, -50, "Second page words"}};
  int page = -1;
  for (const Run& run : runs) {
    if (run.page != page) {
      if (page >= 0) {
        ASSERT_GT(EndPage(dc), 0);
      }
      ASSERT_GT(StartPage(dc), 0);
      page = run.page;
    }
    HFONT font = CreateFontA(run.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ previous = SelectObject(dc, font);
    ASSERT_TRUE(TextOutA(dc, run.x, run.y, run.text, static_cast<int>(std::strlen(run.text))));
    SelectObject(dc, previous);
    DeleteObject(font);
  }
  // A memory DC's text is pixels only, and stays out of the document.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 50);
  HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
  TextOutA(memory, 0, 0, "offscreen", 9);
  SelectObject(memory, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);

  std::string text;
  ASSERT_EQ(norv::test::run_tool({"pdftotext", "-layout", pdf.string(), "-"}, &text), 0);
  const std::size_t page_break = text.find('\f');
  ASSERT_NE(page_break, std::string::npos) << text;
  const std::string first = text.substr(0, page_break), second = text.substr(page_break);
  // In reading order, each once, on the page it was drawn on.
  std::size_t at = 0;
  for (const char* words : {"Quartz heading", "Bigger zebra line", "small print", "beside it"}) {
    EXPECT_EQ(count_of(text, words), 1u) << words << "\n" << text;
    const std::size_t found = first.find(words, at);
    ASSERT_NE(found, std::string::npos) << words << " in order on the first page\n" << text;
    at = found;
  }
  EXPECT_EQ(count_of(second, "Second page words"), 1u) << text;
  EXPECT_EQ(count_of(text, "Second page words"), 1u) << text;
  EXPECT_EQ(count_of(text, "nowhere"), 0u) << text;
  EXPECT_EQ(count_of(text, "offscreen"), 0u) << text;
}

// The document's name becomes the PDF's title, whatever its characters: "A" text in UTF-8 or in
// code page 1252, as a title from a Windows-1252 page comes.
TEST(GdiPrint, ADocumentOfAnyNamePrintsUnderThatTitle) {
  if (!norv::test::have_tool("pdfinfo")) GTEST_SKIP() << "pdfinfo is not installed";
  struct Case {
    const char* name;
    const char* title;  // as pdfinfo shows it, in UTF-8
  };
  const Case cases[] = {{"Plain title", "Plain title"},
                        {"Caf\xE9", "Caf\xC3\xA9"},
                        {"Caf\xC3\xA9 in UTF-8", "Caf\xC3\xA9 in UTF-8"},
                        {"\x80 5 \x96 \xAB quoted \xBB", "\xE2\x82\xAC 5 \xE2\x80\x93 \xC2\xAB quoted \xC2\xBB"}};
  int number = 0;
  for (const Case& c : cases) {
    const auto pdf = norv::test::root() / ("titled" + std::to_string(++number) + ".pdf");
    HDC dc = CreateDCA("norv", ("pdf:" + pdf.string()).c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc{sizeof doc, c.name, nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0) << c.title;
    ASSERT_GT(StartPage(dc), 0) << c.title;
    TextOutA(dc, 100, 100, "page", 4);
    EXPECT_GT(EndPage(dc), 0) << c.title;
    EXPECT_GT(EndDoc(dc), 0) << c.title;
    DeleteDC(dc);
    std::string info;
    ASSERT_EQ(norv::test::run_tool({"pdfinfo", pdf.string()}, &info), 0) << c.title;
    const std::size_t at = info.find("Title:");
    ASSERT_NE(at, std::string::npos) << info;
    const std::size_t start = info.find_first_not_of(' ', at + 6);
    EXPECT_EQ(info.substr(start, info.find('\n', start) - start), c.title) << info;
  }
}

}  // namespace
