// regsvr32 against a framework server and against libraries that cannot be registered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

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

// Runs regsvr32 from `folder`, with drive D: standing for `drive`; its standard error in *errors.
int run_from(const std::filesystem::path& folder, const std::filesystem::path& drive, std::vector<std::string> args,
             std::string* errors) {
  const auto before = std::filesystem::current_path();
  const auto log = norv::test::root() / "regsvr32.err";
  std::string command = "cd '" + folder.string() + "' && NORV_DRIVE_D='" + drive.string() + "' '" + tool() + "'";
  for (const auto& arg : args) command += " '" + arg + "'";
  command += " 2>'" + log.string() + "'";
  const int status = norv::test::run_tool({"/bin/sh", "-c", command});
  *errors = norv::test::file_text(log);
  EXPECT_EQ(std::filesystem::current_path(), before);
  return status;
}

// A host path names the host file whatever drive the current folder lies on: from a folder of
// drive D:, "/..." is not read as the root of D:.
TEST(Regsvr32, HostPathNamesTheHostFileFromAnotherDrive) {
  const auto drive = norv::test::fresh_dir("regsvr_drive_d");
  const auto folder = drive / "work";
  std::filesystem::create_directories(folder);
  const std::string server = fixture("comutils_server_a.so");
  std::string errors;
  ASSERT_EQ(run_from(folder, drive, {"/s", server}, &errors), 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_TRUE(registered());
  // A relative host path is taken from the folder regsvr32 was started in.
  const auto relative = std::filesystem::relative(server, folder);
  ASSERT_EQ(run_from(folder, drive, {"/u", "/s", relative.string()}, &errors), 0) << errors;
  EXPECT_FALSE(registered());
}

// A failed registration says so on the standard error, /s or not, and exits non-zero.
TEST(Regsvr32, FailureIsReportedEvenWhenSilent) {
  const auto drive = norv::test::fresh_dir("regsvr_drive_d_failures");
  const struct {
    std::string library;
    int status;
    const char* says;
  } cases[] = {
      {fixture("missing.so"), 3, "failed"},
      {fixture("no_class_object.so"), 4, "has no DllRegisterServer"},
  };
  for (const auto& c : cases) {
    for (const char* quiet : {"/s", "/S"}) {
      SCOPED_TRACE(c.library + " " + quiet);
      std::string errors;
      EXPECT_EQ(run_from(drive, drive, {quiet, c.library}, &errors), c.status);
      EXPECT_NE(errors.find(c.library), std::string::npos) << errors;
      EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    }
  }
}

}  // namespace
