// Destination folders of installed files: each macro's folder, and macros, tags and folder texts
// that would leave their base folder refused.
#include <gtest/gtest.h>

#include <string>

#include "setup/destination.h"

namespace {

TEST(Destination, EachMacroNamesItsFolder) {
  const std::string windows = setup::WindowsFolder();
  const std::string system = setup::SystemFolder();
  ASSERT_FALSE(windows.empty());
  // The drive prefix is needed below, where the theme folder's expected path is built from the
  // first two characters of the Windows folder.
  ASSERT_EQ(windows[1], ':');
  // The root is on D:, so the content cases show that their folder takes the root's drive and not
  // its path.
  const std::string root = "D:\\Program Files\\Norv";
  struct Case {
    const char* macro;
    const char* tag;
    std::string folder;
    bool font;
  };
  // The tag matters for NORVCONTENTDIR: its first part is dropped and the rest is appended, so
  // BasicContent\Demos gives Content\Demos and LiteContent gives Content alone. The lower-case
  // fontdir shows that a macro is matched without case.
  const Case cases[] = {
      {"SYSTEMDIR", "SYSTEMDIR", system + "\\", false},
      {"fontdir", "FONTDIR", windows + "\\Fonts\\", true},
      {"DRIVERDIR", "x", system + "\\Drivers\\", false},
      {"WINDOWSDIR", "x", windows + "\\", false},
      {"SYSTEMNORVDIR", "x", system + "\\Norv\\", false},
      {"NORVCONTENTDIR", "BasicContent\\Demos", "D:\\Norv\\Content\\Demos\\", false},
      {"NORVCONTENTDIR", "LiteContent", "D:\\Norv\\Content\\", false},
      {"NORVCONTENTDIR", "AdditionalContent\\Sounds\\Recorded", "D:\\Norv\\Content\\Sounds\\Recorded\\", false},
      {"NORVCONTENTDIR", "Extras", "D:\\Norv\\Content\\", false},
      {"NORVTHEMEDIR", "x", windows.substr(0, 2) + "\\Program Files\\Plus!\\Themes\\", false},
      {"WINDOWSDIR\\Help", "x", windows + "\\Help\\", false},
      {"SYSTEMDIR\\Norv\\Panels", "x", system + "\\Norv\\Panels\\", false},
      {"Fotrix\\Panels", "x", root + "\\Fotrix\\Panels\\", false},
      {"Fotrix\\.\\Panels\\", "x", root + "\\Fotrix\\Panels\\", false},
      {" ", "x", root + "\\", false},
      {"", "x", root + "\\", false},
  };
  for (const Case& c : cases) {
    const auto destination = setup::ResolveDestination(c.macro, c.tag, root, root);
    ASSERT_TRUE(destination.has_value()) << c.macro << " " << c.tag;
    EXPECT_EQ(destination->folder, c.folder) << c.macro << " " << c.tag;
    EXPECT_EQ(destination->font, c.font) << c.macro;
  }
}

// A parent step is refused even where the path would end inside the base: Fotrix\.. would be the
// root itself. Drives, leading backslashes and an empty part after a system macro are refused too.
TEST(Destination, FoldersLeavingTheirBaseAreRefused) {
  const std::string root = "D:\\Program Files\\Norv";
  const struct {
    const char* macro;
    const char* tag;
  } cases[] = {
      {"Fotrix\\..\\..\\Windows", "x"},   {"..\\x", "x"},
      {"WINDOWSDIR\\..\\..", "x"},        {"SYSTEMDIR..\\x", "x"},
      {"NORVCONTENTDIR", "BasicContent\\..\\..\\x"}, {"C:\\Windows", "x"},
      {"\\Windows", "x"},                 {"Fotrix\\..", "x"},
      {"SYSTEMDIR\\\\server", "x"},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(setup::ResolveDestination(c.macro, c.tag, root, root).has_value()) << c.macro << " " << c.tag;
  // With no root there is no base to put a plain folder under, so even a harmless name gives no
  // destination.
  EXPECT_FALSE(setup::ResolveDestination("Fotrix", "x", "", "").has_value()) << "no component root";
}

}  // namespace
