// The player list as the player's install program reads it: the names of its file section, in
// order and once each, and never a name that would reach outside the folders it copies between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/player_list.h"

namespace {

TEST(PlayerList, Names) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"the built list",
       "[File ID]\r\nType=Tellarion\r\nVersion=1.1\r\n\r\n[Tellarion files]\r\nFilename=TellarionPlayer\r\n"
       "Filename=vireo.so\r\nFilename=pixvert2.so\r\nFilename=libnorv_platform.so\r\n",
       {"TellarionPlayer", "vireo.so", "pixvert2.so", "libnorv_platform.so"}},
      {"lines outside the file section", "Filename=a.so\n[Other]\nFilename=b.so\n[tellarion FILES]\nfilename = c.so \n[Next]\nFilename=d.so\n",
       {"c.so"}},
      {"a name given twice, in another case", "[Tellarion files]\nFilename=A.so\nFilename=a.SO\n", {"A.so"}},
      {"names that leave the folder",
       "[Tellarion files]\nFilename=..\\up.so\nFilename=../up.so\nFilename=C:\\Windows\\x.so\nFilename=d:x.so\n"
       "Filename=..\nFilename=.\nFilename=\nFilename=sub\\x.so\nFilename=ok.so\n",
       {"ok.so"}},
      {"other keys of the section", "[Tellarion files]\nName=x.so\nFilenames=y.so\nFilename=z.so\n", {"z.so"}},
      {"no section", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(setup::PlayerListNames(c.text), c.names) << c.what;
}

}  // namespace
