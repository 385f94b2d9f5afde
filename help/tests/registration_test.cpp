// regsvr32 of help.so: exactly the ProgID, version-independent ProgID and class keys, no
// threading model, one set after registering twice, and nothing left after /u. The install
// script registers the help with the servers its panel is made from.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ctlkit/com_ref.h"
#include "ctlkit/control.h"
#include "ctlkit/ids.h"
#include "ctlkit/look_config.h"
#include "help/help_server.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/registry.h"

namespace {

const std::string kClassKey = "CLSID\\{C500599F-AB3B-11CE-8468-0000B468276B}";

std::string Tool(const char* name) { return (norv::test::bin_dir() / name).string(); }

int Regsvr32(const std::vector<std::string>& flags) {
  std::vector<std::string> argv{Tool("regsvr32")};
  argv.insert(argv.end(), flags.begin(), flags.end());
  argv.push_back((norv::test::bin_dir() / "help.so").string());
  return norv::test::run_tool(argv);
}

std::string Dump(const std::string& key) {
  std::string output;
  norv::test::run_tool({Tool("regtool"), "dump", "HKEY_CLASSES_ROOT\\" + key}, &output);
  return output;
}

// Every key the server writes, as the registry tool shows them.
std::string DumpAll() { return Dump("Fotrix Help RV0.00") + Dump("Fotrix Help RV") + Dump(kClassKey); }

bool KeyExists(const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(HelpRegistration, WritesExactlyTheServerKeysAndRemovesThemAll) {
  ASSERT_EQ(Regsvr32({"/s"}), 0);
  const std::string dump = DumpAll();
  // The library's own path as the system names it ("C:\\...\\help.so"), escaped as in .reg text.
  std::string path = "C:" + (norv::test::bin_dir() / "help.so").string();
  std::string escaped;
  for (char c : path) escaped += c == '/' ? std::string("\\\\") : std::string(1, c);
  // Each tool run dumps one tree, its subkeys in name order.
  const std::vector<std::vector<std::pair<std::string, const char*>>> trees = {
      {{"Fotrix Help RV0.00", "\"COHelpServer2 Component\""},
       {"Fotrix Help RV0.00\\CLSID", "\"{C500599F-AB3B-11CE-8468-0000B468276B}\""}},
      {{"Fotrix Help RV", "\"COHelpServer2 Component\""},
       {"Fotrix Help RV\\CLSID", "\"{C500599F-AB3B-11CE-8468-0000B468276B}\""},
       {"Fotrix Help RV\\CurVer", "\"Fotrix Help RV0.00\""}},
      {{"CLSID\\{C500599F-AB3B-11CE-8468-0000B468276B}", "\"COHelpServer2 Component\""},
       {"CLSID\\{C500599F-AB3B-11CE-8468-0000B468276B}\\InprocServer32", nullptr},
       {"CLSID\\{C500599F-AB3B-11CE-8468-0000B468276B}\\NotInsertable", ""},
       {"CLSID\\{C500599F-AB3B-11CE-8468-0000B468276B}\\ProgID", "\"Fotrix Help RV0.00\""},
       {"CLSID\\{C500599F-AB3B-11CE-8468-0000B468276B}\\VersionIndependentProgID", "\"Fotrix Help RV\""}},
  };
  std::string expected;
  for (const auto& tree : trees) {
    expected += "REGEDIT4\n\n";
    for (const auto& [key, value] : tree) {
      expected += "[HKEY_CLASSES_ROOT\\" + key + "]\n";
      const std::string shown = value == nullptr ? "\"" + escaped + "\"" : value;
      if (!shown.empty()) expected += "@=" + shown + "\n";
      expected += "\n";
    }
  }
  EXPECT_EQ(dump, expected);
  EXPECT_EQ(dump.find("ThreadingModel"), std::string::npos);

  ASSERT_EQ(Regsvr32({"/s"}), 0);
  EXPECT_EQ(DumpAll(), dump);

  ASSERT_EQ(Regsvr32({"/u", "/s"}), 0);
  for (const std::string& key :
       {std::string("Fotrix Help RV0.00"), std::string("Fotrix Help RV"), kClassKey}) {
    EXPECT_FALSE(KeyExists(key)) << key;
  }
  EXPECT_TRUE(KeyExists("CLSID"));
}

int RegisterHelp(const std::vector<std::string>& folders) {
  std::vector<std::string> argv{"bash", (norv::test::source_dir() / "tools" / "register-help.sh").string()};
  argv.insert(argv.end(), folders.begin(), folders.end());
  return norv::test::run_tool(argv);
}

TEST(HelpRegistration, TheInstallScriptRegistersTheHelpItsPanelsServersAndTheHost) {
  const std::filesystem::path help = norv::test::fresh_dir("Help");
  ASSERT_EQ(RegisterHelp({norv::test::bin_dir().string(), help.string()}), 0);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  // The help server, the panel and the cursor provider the panel takes its busy and link
  // cursors from, all made by class as the help host makes them.
  const struct {
    const char* what;
    const CLSID* clsid;
  } servers[] = {{"help", &CLSID_HelpServer}, {"panel", &CLSID_NorvPanel}, {"cursors", &CLSID_NorvCursors}};
  for (const auto& server : servers) {
    ctlkit::ComRef<IUnknown> made;
    EXPECT_EQ(CoCreateInstance(*server.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, made.put_void()), S_OK)
        << server.what;
  }
  CoUninitialize();
  char host[MAX_PATH] = {};
  HKEY suite = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norv\\Wexlo", 0, KEY_READ, &suite), ERROR_SUCCESS);
  DWORD bytes = sizeof host;
  ASSERT_EQ(RegQueryValueExA(suite, "Help", nullptr, nullptr, reinterpret_cast<BYTE*>(host), &bytes), ERROR_SUCCESS);
  RegCloseKey(suite);
  std::string expected = "C:" + (help / "Fhelp.exe").string();
  for (char& c : expected) c = c == '/' ? '\\' : c;
  EXPECT_EQ(std::string(host), expected);
}

TEST(HelpRegistration, TheInstallScriptRefusesFoldersThatDoNotExist) {
  EXPECT_NE(RegisterHelp({norv::test::bin_dir().string()}), 0);
  EXPECT_NE(RegisterHelp({norv::test::bin_dir().string(), (norv::test::bin_dir() / "no such folder").string()}), 0);
}

}  // namespace
