// The display-registry stash of Windows 95/98 against a registry seeded with two display
// drivers, and the Windows NT identity, which never touches it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/registry_helpers.h"
#include "display/force_registry.h"
#include "display/windows_identity.h"
#include "log_test_support.h"

namespace vireo {
namespace {

// Every value below the display class key, by "key path|value name".
using Snapshot = std::map<std::string, std::string>;

void Collect(const std::string& key, Snapshot& out) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    char name[300] = {};
    char data[300] = {};
    DWORD nameLength = sizeof name, dataLength = sizeof data, type = 0;
    if (RegEnumValueA(handle, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLength) !=
        ERROR_SUCCESS)
      break;
    out[key + "|" + name] = data;
  }
  std::vector<std::string> subkeys;
  RegEnumSubkeys(HKEY_LOCAL_MACHINE, {key.c_str()}, [&](const std::string& name, bool&) {
    subkeys.push_back(name);
    return S_OK;
  });
  for (const std::string& subkey : subkeys) {
    out[key + "\\" + subkey + "|"] = "(key)";
    Collect(key + "\\" + subkey, out);
  }
  RegCloseKey(handle);
}

Snapshot Registry() {
  Snapshot snapshot;
  Collect(kDisplayClassKey, snapshot);
  return snapshot;
}

void Set(const std::string& below, const char* name, const char* value) {
  const std::string key = std::string(kDisplayClassKey) + "\\" + below;
  ASSERT_EQ(RegSetString(HKEY_LOCAL_MACHINE, {key.c_str()}, name, value), S_OK);
}

class RegistryStashTest : public test::LogTest {
 protected:
  void SetUp() override {
    test::LogTest::SetUp();
    // Driver 0000 has a default rate and an 8-bit 640x480 rate; driver 0001 has no modes at all.
    Set("0000\\DEFAULT", "RefreshRate", "72");
    Set("0000\\DEFAULT", "Other", "kept");
    Set("0000\\MODES\\8\\640,480", "RefreshRate", "85");
    Set("0000\\MODES\\8\\800,600", "RefreshRate", "75");
    Set("0001", "DriverDesc", "Second card");
  }
  void TearDown() override {
    SetWindowsIdentityForTesting(std::nullopt);
    test::LogTest::TearDown();
  }
  std::string Value(const std::string& below, const char* name) {
    return Registry()[std::string(kDisplayClassKey) + "\\" + below + "|" + name];
  }
};

TEST_F(RegistryStashTest, OnWindows9xForceSetsSixtyHertzAndRestorePutsEverythingBack) {
  SetWindowsIdentityForTesting(SystemIdentity{0, 98});
  const Snapshot before = Registry();
  CForceRegistry stash;
  ASSERT_EQ(stash.Force(), S_OK);

  struct Expect {
    const char* key;
    const char* name;
    const char* value;
  };
  for (Expect e : {Expect{"0000\\DEFAULT", "RefreshRate", "0"},
                   Expect{"0000\\DEFAULT", "TempStash_Previous_RefreshRate", "72"},
                   Expect{"0000\\MODES", "TempStash_Had_8", "1"},
                   Expect{"0000\\MODES", "TempStash_Had_16", "0"},
                   Expect{"0000\\MODES\\8", "TempStash_Had_640,480", "1"},
                   Expect{"0000\\MODES\\16", "TempStash_Had_640,480", "0"},
                   Expect{"0000\\MODES\\8\\640,480", "RefreshRate", "60"},
                   Expect{"0000\\MODES\\8\\640,480", "TempStash_Previous_RefreshRate", "85"},
                   Expect{"0000\\MODES\\16\\640,480", "RefreshRate", "60"},
                   Expect{"0000\\MODES\\16\\640,480", "TempStash_Previous_RefreshRate", "(value not set)"},
                   Expect{"0001\\DEFAULT", "RefreshRate", "0"},
                   Expect{"0001\\DEFAULT", "TempStash_Previous_RefreshRate", "(value not set)"},
                   Expect{"0001\\MODES", "TempStash_Had_8", "0"},
                   Expect{"0001\\MODES\\8\\640,480", "RefreshRate", "60"}})
    EXPECT_EQ(Value(e.key, e.name), e.value) << e.key << " " << e.name;

  ASSERT_EQ(stash.Restore(), S_OK);
  // The depth and mode keys the stash made are gone again, with every stash value; driver 0001
  // keeps the (empty) DEFAULT and MODES keys it was given, which every real driver has anyway.
  Snapshot after = Registry();
  EXPECT_EQ(after.erase(std::string(kDisplayClassKey) + "\\0001\\DEFAULT|"), 1u);
  EXPECT_EQ(after.erase(std::string(kDisplayClassKey) + "\\0001\\MODES|"), 1u);
  EXPECT_EQ(after, before);
  // A second restore finds nothing to put back.
  ASSERT_EQ(stash.Restore(), S_OK);
}

TEST_F(RegistryStashTest, OnWindowsNTNeitherCallTouchesTheRegistry) {
  const Snapshot before = Registry();
  CForceRegistry stash;
  EXPECT_EQ(stash.Force(), S_OK);
  EXPECT_EQ(Registry(), before);
  EXPECT_EQ(stash.Restore(), S_OK);
  EXPECT_EQ(Registry(), before);
}

TEST_F(RegistryStashTest, WithoutDisplayDriversThereIsNothingToDo) {
  SetWindowsIdentityForTesting(SystemIdentity{0, 95});
  RegDeleteSubkey(HKEY_LOCAL_MACHINE, {kDisplayClassKey}, "0000");
  RegDeleteSubkey(HKEY_LOCAL_MACHINE, {kDisplayClassKey}, "0001");
  CForceRegistry stash;
  EXPECT_EQ(stash.Force(), S_OK);
  EXPECT_EQ(stash.Restore(), S_OK);
}

}  // namespace
}  // namespace vireo
