// PROG and VIEW links as the host's window receives them: a page of the help content tree
// starts one of the suite's programs with its arguments and opens a content file with its
// viewer; anything else, or any link of a page read from elsewhere, shows message 13 or 14 and
// starts nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "directory/dir_main.h"
#include "directory/error_reporter.h"
#include "help/help_messages.h"
#include "panel_fixture.h"
#include "norv/test_support.h"
#include "panel/link_launcher.h"
#include "panel/ui_main.h"
#include "view/render_window.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/module.h"
#include "win/user.h"

namespace {

class HelpLinkMessages : public help::test::InHostWindow {
 protected:
  void SetUp() override {
    InHostWindow::SetUp();
    const std::filesystem::path suite = norv::test::fresh_dir("suite");
    norv::test::write_file(suite / "Help" / "Content" / "Fxd" / "page.htm", "<TITLE>Page</TITLE><P>text</P>");
    norv::test::write_file(suite / "Help" / "Content" / "Fxd" / "notes.txt", "notes");
    norv::test::write_file(suite / "Elsewhere" / "page.htm", "<TITLE>Elsewhere</TITLE><P>text</P>");
    ASSERT_TRUE(SetCurrentDirectoryA((suite / "Help").string().c_str()));
    log_ = suite / "started.log";
    setenv("NORV_PROCESS_LOG", log_.c_str(), 1);
    Wire();
    // The programs of the suite lie beside the help library; here that is this test's folder.
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    program_ = self;
  }
  void TearDown() override {
    unsetenv("NORV_PROCESS_LOG");
    InHostWindow::TearDown();
  }

  void Show(const char* page) {
    ASSERT_EQ(directory_.ShowPage(0, 1, page), S_OK);
    ASSERT_EQ(directory_.PresentPage().code, 7);
  }

  // Follows a link of `kind` to `target` as a click would, and answers what was started.
  std::string Follow(UINT kind, const std::string& target) {
    std::filesystem::remove(log_);
    directory_.SetLinkTarget(target);
    PostMessageA(host_, kind, 0, 0);
    Dispatch();
    return norv::test::file_text(log_);
  }

  std::string Shown() const {
    const help::CHtmlParser* document = directory_.Document();
    return document != nullptr ? document->Elements().front().text.value_or("") : "";
  }

  std::filesystem::path log_;
  std::string program_;
};

TEST_F(HelpLinkMessages, AContentPageStartsTheSuitesProgramsWithTheirArguments) {
  Show("..\\Help\\Content\\Fxd\\page.htm");
  const std::string started = Follow(HSM_RUNPROGRAM, program_ + ".exe /quiet");
  EXPECT_NE(started.find("\t"), std::string::npos) << started;
  EXPECT_NE(started.find("/quiet"), std::string::npos) << started;
  EXPECT_EQ(Shown(), "Page");

  EXPECT_EQ(Follow(HSM_RUNPROGRAM, "/bin/sh.exe -c true"), "");
  EXPECT_EQ(Shown(), "Non-Fatal Error");
  ASSERT_EQ(directory_.Document()->Elements().size(), 2u);
  EXPECT_EQ(directory_.Document()->Elements()[1].text, "Unable to launch application.");
  EXPECT_EQ(Follow(HSM_RUNPROGRAM, "no program here"), "");
  EXPECT_EQ(directory_.Document()->Elements()[1].text, "Unable to launch application.");
}

TEST_F(HelpLinkMessages, AContentPageOpensContentFilesShownNormally) {
  Show("..\\Help\\Content\\Fxd\\page.htm");
  const std::string opened = Follow(HSM_OPENVIEWER, "..\\Help\\Content\\Fxd\\notes.txt");
  EXPECT_NE(opened.find("notes.txt"), std::string::npos) << opened;
  EXPECT_EQ(Follow(HSM_OPENVIEWER, program_), "");
  ASSERT_EQ(directory_.Document()->Elements().size(), 2u);
  EXPECT_EQ(directory_.Document()->Elements()[1].text, "Unable to launch default viewer.");
}

TEST_F(HelpLinkMessages, APageFromElsewhereStartsNothing) {
  Show("..\\Elsewhere\\page.htm");
  EXPECT_EQ(Shown(), "Elsewhere");
  EXPECT_EQ(Follow(HSM_RUNPROGRAM, program_ + ".exe"), "");
  EXPECT_EQ(directory_.Document()->Elements()[1].text, "Unable to launch application.");
  Show("..\\Elsewhere\\page.htm");
  EXPECT_EQ(Follow(HSM_OPENVIEWER, "..\\Help\\Content\\Fxd\\notes.txt"), "");
  EXPECT_EQ(directory_.Document()->Elements()[1].text, "Unable to launch default viewer.");
}

}  // namespace
