// The panel file the dialog loads, the dialog size its name speaks for, the sub-panels' sibling
// files and the depth flag of a picture.
#include <gtest/gtest.h>

#include <string>

#include "norv/test_support.h"
#include "object/panel_choice.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

using pixoptions::DefaultPanelFile;
using pixoptions::DepthFlagFromBits;
using pixoptions::PanelFileFor;
using pixoptions::PanelSizeFromPath;
using pixoptions::SiblingPanelPath;

// A path that names no known size gives 640 x 480, which is also what the capital X case falls
// back to. When two sizes appear, the order of the table decides and not their place in the path.
TEST(PanelChoice, TheLastScreenSizeNamedInThePathSizesTheDialog) {
  const struct {
    const char* path;
    LONG width, height;
  } cases[] = {
      {"C:\\Panels\\PixvertOpt.pnl", 640, 480},
      {"C:\\Panels\\Opt800x600.pnl", 800, 600},
      {"C:\\640x480\\Opt1280x1024.pnl", 1280, 1024},
      {"C:\\1280x1024\\Opt640x480.pnl", 1280, 1024},  // the table's later entry wins
      {"C:\\Opt1600x1200.pnl", 1600, 1200},
      {"C:\\opt800X600.pnl", 640, 480},  // names are case-sensitive
  };
  for (const auto& c : cases) {
    const pixoptions::PanelSize size = PanelSizeFromPath(c.path);
    EXPECT_EQ(size.width, c.width) << c.path;
    EXPECT_EQ(size.height, c.height) << c.path;
  }
}

// The dot in the folder P.d is not taken for an extension, so .pnl is added after My. An overlong
// name is cut to 260 characters.
TEST(PanelChoice, ANamedPanelKeepsItsFolderAndTakesThePanelExtension) {
  EXPECT_EQ(PanelFileFor("C:\\P\\My.opt"), "C:\\P\\My.pnl");
  EXPECT_EQ(PanelFileFor("C:\\P\\My"), "C:\\P\\My.pnl");
  EXPECT_EQ(PanelFileFor("C:\\P.d\\My"), "C:\\P.d\\My.pnl");
  EXPECT_EQ(PanelFileFor(std::string(300, 'a').c_str()).size(), 260u);
}

// The number goes before the extension, or at the end when the file name has none, even if the
// folder has a dot.
TEST(PanelChoice, SubPanelsAreNumberedSiblings) {
  EXPECT_EQ(SiblingPanelPath("C:\\P\\PixvertOpt.pnl", 1), "C:\\P\\PixvertOpt_1.pnl");
  EXPECT_EQ(SiblingPanelPath("C:\\P.d\\Opt", 5), "C:\\P.d\\Opt_5");
}

TEST(PanelChoice, TheDefaultPanelIsTheRegistrysElseBesideTheProgram) {
  char program[MAX_PATH] = {};
  // The call fills the buffer while the arguments are evaluated, before the string's constructor
  // reads it, and its result is the length.
  const std::string exe(program, GetModuleFileNameA(nullptr, program, MAX_PATH));
  // With no separator found, npos + 1 wraps to 0 and the folder part is empty.
  const std::string beside = exe.substr(0, exe.find_last_of("\\/") + 1) + "PixvertOpt.pnl";
  // Expects no default panel in the registry yet, so this has to be checked before the key is
  // written.
  EXPECT_EQ(DefaultPanelFile(), beside);

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Pixvert\\Panels\\Default Panel", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // An empty value counts as none.
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1), ERROR_SUCCESS);
  EXPECT_EQ(DefaultPanelFile(), beside);
  const std::string chosen = "D:\\Looks\\Opt800x600.pnl";
  // The size counts the closing zero, as a REG_SZ value requires.
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(chosen.c_str()),
                           static_cast<DWORD>(chosen.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(DefaultPanelFile(), chosen);
}

// The flag is not simply the depth: 7 and 15 bits have flags of their own, 0x80 and 0x100, and 48
// bits shares 0x20 with 24.
TEST(PanelChoice, DepthFlagsFollowBitsPerPixel) {
  const std::pair<int, LONG> cases[] = {{1, 1},      {2, 2},     {4, 4},     {7, 0x80}, {8, 8},
                                        {15, 0x100}, {16, 0x10}, {24, 0x20}, {32, 0x40}, {48, 0x20}};
  for (const auto& [bits, flag] : cases) EXPECT_EQ(DepthFlagFromBits(bits), flag) << bits;
}

}  // namespace
