// Fhelp, the stand-in help host, as the programs start it: a topic names a page of the help
// pages' folder and nothing else, the help server must be registered, and on the headless
// display it shows the page and ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"

namespace {

const std::filesystem::path kFhelp = std::filesystem::path(NORV_HELP_DIR) / "Fhelp";

int Fhelp(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{kFhelp.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return norv::test::run_tool(argv);
}

int Regsvr32(bool unregister, const char* server = "help.so") {
  std::vector<std::string> argv{(norv::test::bin_dir() / "regsvr32").string(), "/s"};
  if (unregister) argv.emplace_back("/u");
  argv.push_back((norv::test::bin_dir() / server).string());
  return norv::test::run_tool(argv);
}

TEST(Fhelp, RefusesTopicsThatAreNotAPageName) {
  // None of these reaches the help server, registered or not.
  const std::vector<std::vector<std::string>> refused = {
      {"Wexlo"},
      {"Wexlo,Tellarion"},
      {" Wexlo,Tellarion,"},
      {" Wexlo,Tellarion,   "},
      {"Wexlo,Tellarion,..\\..\\bin\\secret.htm"},
      {"Wexlo,Tellarion,sub/page.htm"},
      {"Wexlo,Tellarion,C:page.htm"},
      {"Wexlo,Tellarion,.."},
      {"Wexlo,Tellarion,a.htm,b.htm"},
      {"Wexlo,Tellarion,tellar.htm", "second"},
  };
  for (const auto& arguments : refused) EXPECT_EQ(Fhelp(arguments), 2) << arguments.front();
}

TEST(Fhelp, NeedsTheHelpServerRegistered) {
  ASSERT_EQ(Regsvr32(true), 0);
  EXPECT_EQ(Fhelp({" Wexlo,Tellarion,tellar.htm"}), 1);
}

TEST(Fhelp, ShowsATopicOrTheHomePageAndEndsOnTheHeadlessDisplay) {
  ASSERT_EQ(Regsvr32(false), 0);
  // The help panel's controls come from the UI library.
  ASSERT_EQ(Regsvr32(false, "ctlkit2.so"), 0);
  // The authoring program's topics (leading blank and all), the home page without one, and a
  // page that is not there, which the server answers with a message page.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{" Wexlo,Tellarion,tellar.htm"}, {" Wexlo,Tellarion,tlrnerr37.htm"},
                                             {"Wexlo,ImageRoamer,imgroam.htm "}, {}, {" Wexlo,Tellarion,gone.htm"}}) {
    EXPECT_EQ(Fhelp(arguments), 0) << (arguments.empty() ? "(none)" : arguments.front());
  }
}

}  // namespace
