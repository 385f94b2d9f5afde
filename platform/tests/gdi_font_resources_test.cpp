// Font files added for the process: their family becomes usable by name, and goes again when the
// last addition is taken back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "gdi/font.h"
#include "kernel/files/path_map.h"
#include "norv/test_support.h"
#include "win/gdi.h"

namespace {

namespace fs = std::filesystem;

// A copy of Liberation Sans whose names say "Norvfixtur" for "Liberation" (the same length, so
// every offset of the file stays right): a family that no font of the machine has.
fs::path renamed_font(const fs::path& folder) {
  std::ifstream in(fs::path(norv::gdi::kPinnedFontFolder) / "LiberationSans-Regular.ttf", std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  const std::string from = "Liberation", to = "Norvfixtur";
  std::string from_wide, to_wide;  // UTF-16 big-endian, as the name table keeps them too
  for (std::size_t i = 0; i < from.size(); ++i) {
    from_wide += std::string(1, '\0') + from[i];
    to_wide += std::string(1, '\0') + to[i];
  }
  for (const auto& [a, b] : {std::pair(from, to), std::pair(from_wide, to_wide)})
    for (std::size_t at = bytes.find(a); at != std::string::npos; at = bytes.find(a, at + b.size()))
      bytes.replace(at, a.size(), b);
  const fs::path file = folder / "Renamed.ttf";
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

std::string family_for(const char* face) {
  LOGFONTA font{};
  font.lfHeight = -12;
  std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  std::string family;
  norv::gdi::resolve_font_file(font, &family);
  return family;
}

TEST(FontResources, AnAddedFileIsFoundByItsFamilyUntilTakenBack) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  const fs::path folder = norv::test::fresh_dir("fonts");
  const std::string file = norv::platform::to_windows_path(renamed_font(folder));
  EXPECT_EQ(family_for("Norvfixtur Sans"), "Liberation Sans");  // the fallback

  EXPECT_EQ(AddFontResourceA(file.c_str()), 1);
  EXPECT_EQ(family_for("Norvfixtur Sans"), "Norvfixtur Sans");
  EXPECT_EQ(AddFontResourceA(file.c_str()), 1);
  EXPECT_TRUE(RemoveFontResourceA(file.c_str()));
  EXPECT_EQ(family_for("Norvfixtur Sans"), "Norvfixtur Sans");  // one addition is left
  EXPECT_TRUE(RemoveFontResourceA(file.c_str()));
  EXPECT_EQ(family_for("Norvfixtur Sans"), "Liberation Sans");
  EXPECT_FALSE(RemoveFontResourceA(file.c_str()));
}

TEST(FontResources, FilesThatAreNoFontsAddNothing) {
  const fs::path folder = norv::test::fresh_dir("not-fonts");
  std::ofstream(folder / "text.ttf") << "not a font";
  const std::string text = norv::platform::to_windows_path(folder / "text.ttf");
  const std::string missing = norv::platform::to_windows_path(folder / "missing.ttf");
  for (const std::string& name : {text, missing}) {
    EXPECT_EQ(AddFontResourceA(name.c_str()), 0) << name;
    EXPECT_FALSE(RemoveFontResourceA(name.c_str())) << name;
  }
  EXPECT_EQ(AddFontResourceA(nullptr), 0);
}

}  // namespace
