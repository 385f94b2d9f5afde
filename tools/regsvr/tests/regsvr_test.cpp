// regsvr32 against a framework server and against libraries that cannot be registered.
#include <gtest/gtest.h>

#include "norv/test_support.h"
#include "win/registry.h"

namespace {

// CLSID_CuA1 of the framework test server.
constexpr const char* kClassKey = "CLSID\\{6E6F7276-C0A1-4000-8000-00000000C0A1}\\InprocServer32";

std::string tool() { return (norv::test::bin_dir() / "regsvr32").string(); }
std::string fixture(const char* name) { return (norv::test::bin_dir().parent_path() / "tests" / name).string(); }

bool registered() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kClassKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(Regsvr32, RegistersAndUnregisters) {
  std::string server = fixture("comutils_server_a.so");
  std::string output;
  ASSERT_EQ(norv::test::run_tool({tool(), server}, &output), 0);
  EXPECT_EQ(output, "DllRegisterServer in " + server + " succeeded.\n");
  EXPECT_TRUE(registered());
  output.clear();
  ASSERT_EQ(norv::test::run_tool({tool(), "/u", "/s", server}, &output), 0);
  EXPECT_EQ(output, "");
  EXPECT_FALSE(registered());
  EXPECT_EQ(norv::test::run_tool({tool(), "-U", "/s", server}), 5);  // unregistering twice fails
}

TEST(Regsvr32, ExitStatusTellsWhatFailed) {
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{}, 1},
      {{"/s", fixture("missing.so")}, 3},
      {{"/s", fixture("no_class_object.so")}, 4},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{tool()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(norv::test::run_tool(argv), c.status) << (c.args.empty() ? "" : c.args.back());
  }
}

}  // namespace
