// The packaging panel's read-out texts and the name rule of a saved package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norv/test_support.h"
#include "program/package_readouts.h"
#include "test_paths.h"
#include "win/registry.h"

namespace tellarion::app {
namespace {

TEST(PackageReadouts, SizesTimesAndPercent) {
  struct Case {
    std::string got, expected;
  };
  // The unit is chosen from the byte count before rounding, which is why 1,048,575 bytes read
  // 1024.00 kb and one byte more 1.00 Mb. Hours appear for long transfers: 20,000,000 * 8 / 14,400
  // = 11,111 seconds, or 3.09 hrs. kModemFaster is reckoned at 57,600 bps.
  const std::vector<Case> cases = {
      {PackageSizeText(1023), "1023 bytes"},
      {PackageSizeText(1024), "1.00 kb"},
      {PackageSizeText(1048575), "1024.00 kb"},
      {PackageSizeText(1048576), "1.00 Mb"},
      {TransferTimeText(1'024'000, kModem28800), "4.74 min"},
      {TransferTimeText(102'400, kModem57600), "14.22 sec"},
      {TransferTimeText(102'400, kModemFaster), "14.22 sec"},
      {TransferTimeText(20'000'000, kModem14400), "3.09 hrs"},
      {PercentText(0.375), "37.5 %"},
      {PercentText(0.0), "0.0 %"},
      {PercentText(1.0), "100.0 %"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

// The label is looked up from the class, not the rate, so 128,000 shares the caption of 57,600, in
// step with the rate used for its time.
TEST(PackageReadouts, ModemClassesAndTheirLabels) {
  struct Case {
    std::uint32_t rate, modem_class;
    const char* label;
  };
  for (const Case& c : {Case{9600, kModem14400, "Estimated time at 14,400 bps"},
                        Case{19200, kModem28800, "Estimated time at 28,800 bps"},
                        Case{38400, kModem33600, "Estimated time at 33,600 bps"},
                        Case{57600, kModem57600, "Estimated time at 57,600 bps"},
                        Case{128000, kModemFaster, "Estimated time at 57,600 bps"}}) {
    EXPECT_EQ(ModemSpeedClassOf(c.rate), c.modem_class) << c.rate;
    EXPECT_STREQ(TransferTimeLabel(ModemSpeedClassOf(c.rate)), c.label) << c.rate;
  }
}

TEST(PackageReadouts, SavedPackagesEndInExe) {
  struct Case {
    const char* chosen;
    const char* saved;
  };
  // The comparison ignores case and keeps the chosen spelling. An extension that merely starts
  // with .exe counts, as in show.exe2, but .ex does not. A dot in a folder name is no extension,
  // so C:\my.folder\show still gets one.
  for (const Case& c : {Case{"C:\\Shows\\show", "C:\\Shows\\show.exe"}, Case{"show.EXE", "show.EXE"},
                        Case{"show.Exe", "show.Exe"}, Case{"show.bak", "show.bak.exe"},
                        Case{"show.exe2", "show.exe2"}, Case{"C:\\my.folder\\show", "C:\\my.folder\\show.exe"},
                        Case{"show.ex", "show.ex.exe"}})
    EXPECT_EQ(PackageFileName(c.chosen), c.saved) << c.chosen;
}

TEST(PackageReadouts, PackagesGoBeneathTheRegistrysContentFolder) {
  const auto content = norv::test::fresh_dir("package-content");
  std::filesystem::create_directories(content / "Shows");
  EXPECT_EQ(PackagedShowsFolder(), "");  // no key yet
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const std::string value = tellarion::test::WinPath(content);
  // The length includes the terminating zero, as REG_SZ data requires.
  ASSERT_EQ(RegSetValueExA(key, "Content", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           DWORD(value.size() + 1)),
            ERROR_SUCCESS);
  // The call does more than return a path: it also creates the Packaged folder, which the next
  // check looks for on disk.
  EXPECT_EQ(PackagedShowsFolder(), value + "\\Shows\\Packaged");
  EXPECT_TRUE(std::filesystem::is_directory(content / "Shows" / "Packaged"));
  EXPECT_EQ(PackagedShowsFolder(), value + "\\Shows\\Packaged");  // an existing folder is fine
  // The value is removed so that a later look-up in the same registry finds no content folder, the
  // state the first check relies on.
  RegDeleteValueA(key, "Content");
  RegCloseKey(key);
}

}  // namespace
}  // namespace tellarion::app
