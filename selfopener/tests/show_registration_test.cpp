// The content folder recorded in the registry and the show's shortcut: a shortcut of the same
// name to another show keeps its name and the new one is numbered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "launch/show_registration.h"
#include "package/entry_name.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/registry.h"
#include "win/shlobj.h"
#include "win/storage.h"

namespace {

namespace fs = std::filesystem;

std::string link_target(const std::string& path) {
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  std::string target;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(std::u16string(path.begin(), path.end()).c_str(), STGM_READ))) {
    char text[MAX_PATH] = {};
    link->GetPath(text, MAX_PATH, nullptr, SLGP_UNCPRIORITY);
    target = text;
  }
  if (file) file->Release();
  if (link) link->Release();
  return target;
}

std::string read_content() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norv\\Wexlo", 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char text[MAX_PATH] = {};
  DWORD size = sizeof text - 1;
  RegQueryValueExA(key, "Content", nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &size);
  RegCloseKey(key);
  return text;
}

class ShowRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    drive_ = norv::test::fresh_dir("drive_q");
    setenv("NORV_DRIVE_Q", drive_.c_str(), 1);
    fs::create_directories(drive_ / "Norv/Content/Shows/Unpackaged/Trip");
    fs::create_directories(drive_ / "Norv/Content/Shows/Unpackaged/Other");
    std::ofstream(drive_ / "Norv/Content/Shows/Unpackaged/Trip/Trip.tlv") << "[Show]\r\n";
    std::ofstream(drive_ / "Norv/Content/Shows/Unpackaged/Other/Trip.tlv") << "[Show]\r\n";
  }
  void TearDown() override {
    unsetenv("NORV_DRIVE_Q");
    CoUninitialize();
  }
  fs::path drive_;
};

TEST_F(ShowRegistration, RecordsTheContentFolderAndNumbersAClashingShortcut) {
  const std::string trip = "Q:\\Norv\\Content\\Shows\\Unpackaged\\Trip\\Trip.tlv";
  const std::string other = "Q:\\Norv\\Content\\Shows\\Unpackaged\\Other\\Trip.tlv";
  const std::string first =
      selfopener::RegisterShow("Q:\\Player", "Q:\\Norv\\Content\\Shows\\Unpackaged\\Trip", "Trip", trip);
  EXPECT_EQ(read_content(), "Q:\\Norv\\Content");
  EXPECT_EQ(first, "Q:\\Norv\\Content\\Shows\\Trip.tlv.lnk");
  EXPECT_TRUE(fs::exists(drive_ / "Norv/Content/Shows/Trip.tlv.lnk"));
  EXPECT_TRUE(selfopener::SameNameIgnoringCase(link_target(first), trip)) << link_target(first);
  // The same show again takes its own shortcut back.
  EXPECT_EQ(selfopener::RegisterShow("Q:\\Player", "Q:\\Norv\\Content\\Shows\\Unpackaged\\Trip", "Trip", trip), first);
  // Another show of that name gets the next free number.
  const std::string second =
      selfopener::RegisterShow("Q:\\Player", "Q:\\Norv\\Content\\Shows\\Unpackaged\\Other", "Trip", other);
  EXPECT_EQ(second, "Q:\\Norv\\Content\\Shows\\Trip (2).tlv.lnk");
  EXPECT_TRUE(selfopener::SameNameIgnoringCase(link_target(second), other)) << link_target(second);
  EXPECT_TRUE(selfopener::SameNameIgnoringCase(link_target(first), trip));
}

}  // namespace
