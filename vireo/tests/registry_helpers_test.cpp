/*
 * Drives the registry helpers against the current user's registry and checks the exact HRESULT of
 * each outcome. The first test takes one key through its life: absent, created by storing a
 * string, read, its value deleted, the key deleted. Its steps therefore depend on their order. The
 * second creates three subkeys and enumerates them with callbacks that run to the end, stop early
 * or fail.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/registry_helpers.h"

namespace vireo {
namespace {

TEST(RegistryHelpers, StringsKeysAndValues) {
  const RegistryPath key{"SOFTWARE\\Norv", "Vireo", "Test"};
  EXPECT_EQ(RegKeyExists(HKEY_CURRENT_USER, key), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // The check above found no such key, so storing the value also has to create the path to it.
  ASSERT_EQ(RegSetString(HKEY_CURRENT_USER, key, "Name", "Value with \"quotes\""), S_OK);
  EXPECT_EQ(RegKeyExists(HKEY_CURRENT_USER, key), S_OK);
  EXPECT_EQ(RegKeyExists(HKEY_CURRENT_USER, RegistryPath{"SOFTWARE\\Norv\\Vireo\\Test"}), S_OK);

  std::string value = "stale";
  ASSERT_EQ(RegGetString(HKEY_CURRENT_USER, key, "Name", value), S_OK);
  EXPECT_EQ(value, "Value with \"quotes\"");
  value = "stale";
  EXPECT_EQ(RegGetString(HKEY_CURRENT_USER, key, "Missing", value), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(value, "");  // emptied first
  // The stored text has 19 characters. With a limit of 4 the read fails instead of returning a
  // shortened string.
  EXPECT_EQ(RegGetString(HKEY_CURRENT_USER, key, "Name", value, 4), HRESULT_FROM_WIN32(ERROR_MORE_DATA));

  EXPECT_EQ(RegDeleteNamedValue(HKEY_CURRENT_USER, key, "Name"), S_OK);
  EXPECT_EQ(RegGetString(HKEY_CURRENT_USER, key, "Name", value), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegDeleteSubkey(HKEY_CURRENT_USER, RegistryPath{"SOFTWARE\\Norv", "Vireo"}, "Test"), S_OK);
  EXPECT_EQ(RegKeyExists(HKEY_CURRENT_USER, key), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  // SOFTWARE, a backslash and 250 letters make 259 characters, 260 with the terminator. The length
  // error must win over "not found".
  const std::string tooLong(250, 'k');
  EXPECT_EQ(RegKeyExists(HKEY_CURRENT_USER, RegistryPath{"SOFTWARE", tooLong.c_str()}),
            HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
}

TEST(RegistryHelpers, EnumerationEndsAtTheEndAStopOrAFailure) {
  for (const char* name : {"Alpha", "beta", "Gamma"})
    ASSERT_EQ(RegSetString(HKEY_CURRENT_USER, RegistryPath{"SOFTWARE\\Enum", name}, "x", "1"), S_OK);
  const RegistryPath path{"SOFTWARE\\Enum"};
  std::vector<std::string> seen;
  EXPECT_EQ(RegEnumSubkeys(HKEY_CURRENT_USER, path, [&](const std::string& name, bool&) {
              seen.push_back(name);
              return S_OK;
            }),
            S_OK);
  EXPECT_EQ(seen, (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
  seen.clear();
  EXPECT_EQ(RegEnumSubkeys(HKEY_CURRENT_USER, path, [&](const std::string& name, bool& stop) {
              seen.push_back(name);
              stop = true;
              return S_FALSE;
            }),
            S_FALSE);
  EXPECT_EQ(seen.size(), 1u);
  seen.clear();
  EXPECT_EQ(RegEnumSubkeys(HKEY_CURRENT_USER, path, [&](const std::string& name, bool&) {
              seen.push_back(name);
              // The callback's failure ends the walk and becomes the result: Alpha and beta are
              // seen, Gamma is not.
              return name == "beta" ? E_FAIL : S_OK;
            }),
            E_FAIL);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(RegEnumSubkeys(HKEY_CURRENT_USER, RegistryPath{"SOFTWARE\\None"}, [](const std::string&, bool&) {
              return S_OK;
            }),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace vireo
