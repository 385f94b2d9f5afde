// The build's key file makes the program folder the control's install folder.
#include <gtest/gtest.h>

#include <string>

#include "fotrix_test_support.h"
#include "norv/registry_key.h"
#include "resourcelib/resource_library.h"
#include "win/registry.h"

namespace {

constexpr char kRootKey[] = "Software\\Norv\\FotrixVideoSnapshot";

// Each way the read can fail returns its own bracketed marker, so a failed comparison in the test
// prints which step went wrong: opening the key, reading the value, or finding text in it.
std::string ReadText(const char* subkey, const char* name) {
  norv::RegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, subkey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return "(no key)";
  // The size passed is one byte less than the zeroed buffer, so the text stays terminated even if
  // the value was stored without its null.
  char text[512] = {};
  DWORD type = 0, size = sizeof text - 1;
  if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
    return "(no value)";
  return type == REG_SZ ? std::string(text) : "(not text)";
}

TEST(KeyFile, NamesTheProgramFolderAndThePalDevice) {
  ASSERT_NO_FATAL_FAILURE(fotrix::test::LoadKeyFile());
  const std::string path = ReadText(kRootKey, "Path");
  // Stops the test here, because back() on an empty string is undefined. A marker such as "(no
  // key)" is long enough to pass, but its characters 1 and 2 are "no", so the drive check below
  // rejects it.
  ASSERT_GE(path.size(), 3u) << path;
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  EXPECT_EQ(path.back(), '\\') << path;
  EXPECT_EQ(path.find('/'), std::string::npos) << path;
  EXPECT_EQ(ReadText((std::string(kRootKey) + "\\AcquireOptions").c_str(), "VideoFormat"), "PAL");

  // The control finds its resource library under that path, as it does at start-up.
  BOOL loaded = FALSE;
  fotrix::ResourceLibrary library((path + fotrix::kResourceLibraryName).c_str(), &loaded);
  EXPECT_TRUE(loaded) << path << fotrix::kResourceLibraryName;
  EXPECT_NE(library.LoadText(1), nullptr);
}

}  // namespace
