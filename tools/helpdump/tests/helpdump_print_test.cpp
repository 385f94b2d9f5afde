// helpdump print: help pages printed as the panel's Print button prints them, on the layer's PDF
// printer, with as many PDF pages as the print layout made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "norv/test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPages = fs::path(NORV_HELP_DIR) / "Content" / "Fxd";

long PdfPages(const fs::path& pdf) {
  std::string output;
  if (norv::test::run_tool({"pdfinfo", pdf.string()}, &output) != 0) return -1;
  const std::size_t at = output.find("Pages:");
  return at == std::string::npos ? -1 : std::stol(output.substr(at + 6));
}

TEST(HelpdumpPrint, EveryPageOfThePrintLayoutReachesThePdf) {
  ASSERT_TRUE(norv::test::have_tool("pdfinfo")) << "install poppler-utils";
  const fs::path folder = norv::test::fresh_dir("printed");
  struct Case {
    const char* page;
    long atLeast;
  };
  // Pictures, a picture link, a rule and picons; and the long page, many pages of text.
  for (const Case& c : {Case{"pictures.htm", 1}, Case{"longpage.htm", 3}}) {
    const fs::path pdf = folder / (std::string(c.page) + ".pdf");
    std::string output;
    ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "helpdump").string(), "print", (kPages / c.page).string(),
                                    "--pdf", pdf.string()},
                                   &output),
              0)
        << c.page;
    const long pages = nlohmann::json::parse(output).at("pages").get<long>();
    EXPECT_GE(pages, c.atLeast) << c.page;
    EXPECT_EQ(PdfPages(pdf), pages) << c.page;
  }
}

TEST(HelpdumpPrint, APrinterThatCannotWriteFails) {
  const fs::path folder = norv::test::fresh_dir("unprinted");
  const fs::path pdf = folder / "missing" / "out.pdf";
  EXPECT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "helpdump").string(), "print",
                                  (kPages / "tellar.htm").string(), "--pdf", pdf.string()}),
            1);
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "helpdump").string(), "print",
                                  (kPages / "tellar.htm").string()}),
            2);
}

}  // namespace
