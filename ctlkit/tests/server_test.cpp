// The ctlkit2 server: regsvr32 writes a class key for every class of the library's table (not for
// the older identifiers it lists), objects come through the registry, and /u removes the keys.
#include <gtest/gtest.h>

#include <string>

#include "ctlkit/classes.h"
#include "ctlkit/control.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/guid.h"
#include "win/registry.h"

namespace {

// The path is relative to HKEY_CLASSES_ROOT, where Registered opens it.
std::string ServerKey(REFCLSID clsid) { return "CLSID\\" + norv::guid_to_string(clsid) + "\\InprocServer32"; }

// The key's default value and ThreadingModel, or empty texts when the key is missing.
std::pair<std::string, std::string> Registered(REFCLSID clsid) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ServerKey(clsid).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  auto read = [key](const char* name) {
    // The buffer starts zeroed and the query's result is not looked at, so a missing value reads
    // as empty text.
    char text[MAX_PATH] = {};
    DWORD size = sizeof text;
    RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    return std::string(text);
  };
  std::pair<std::string, std::string> values{read(nullptr), read("ThreadingModel")};
  RegCloseKey(key);
  return values;
}

TEST(Server, RegistersEveryClassOfTheTableAndUnregistersThem) {
  const std::string server = (norv::test::bin_dir() / "ctlkit2.so").string();
  const std::string tool = (norv::test::bin_dir() / "regsvr32").string();
  // The rest of the test creates objects through the keys this run writes, so a failure here ends
  // the test.
  ASSERT_EQ(norv::test::run_tool({tool, "/s", server}), 0);
  for (const ctlkit::LibraryClass& row : ctlkit::LibraryClasses()) {
    const auto [path, model] = Registered(*row.clsid);
    // The registry holds the library's path as the system names it ("C:\\...\\ctlkit2.so").
    EXPECT_TRUE(path.size() > 11 && path.substr(path.size() - 11) == "\\ctlkit2.so") << row.name << ": " << path;
    EXPECT_EQ(model, "Both") << row.name;
    // Only some rows have an older identifier; the pointer is null for the others. Where there is
    // one, its key must be absent, which Registered reports as an empty path.
    if (row.older_clsid != nullptr) {
      EXPECT_EQ(Registered(*row.older_clsid).first, "") << row.name << ", older identifier";
    }
  }

  // SUCCEEDED also accepts S_FALSE, the answer when COM is already initialized on this thread.
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  INorvPanel* panel = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_NorvPanel, nullptr, CLSCTX_INPROC_SERVER, IID_INorvPanel2,
                             reinterpret_cast<void**>(&panel)),
            S_OK);
  LONG looks = 0;
  EXPECT_EQ(panel->GetPanelValue(4100, 0, &looks), S_OK);
  EXPECT_EQ(looks, 1);
  // A count of zero shows that the test held the only reference and that GetPanelValue left none
  // behind.
  EXPECT_EQ(panel->Release(), 0u);
  void* none = nullptr;
  // The table lists this identifier, but no key was written for it, so creation through the
  // registry has to fail even while the server is registered.
  EXPECT_NE(CoCreateInstance(CLSID_OlderNorvPanel, nullptr, CLSCTX_INPROC_SERVER, IID_INorvPanel, &none), S_OK);
  CoUninitialize();

  // Runs after CoUninitialize, when the test holds no object of the server any more. Each class
  // key must then read as missing.
  ASSERT_EQ(norv::test::run_tool({tool, "/u", "/s", server}), 0);
  for (const ctlkit::LibraryClass& row : ctlkit::LibraryClasses()) EXPECT_EQ(Registered(*row.clsid).first, "") << row.name;
}

TEST(Server, TheTableNamesEachClassOnce) {
  EXPECT_NE(ctlkit::FindLibraryClass("NorvPanel"), nullptr);
  // Compares addresses: both lookups must return the same row of the table, not merely equal ones.
  EXPECT_EQ(ctlkit::FindLibraryClass(CLSID_NorvPanel), ctlkit::FindLibraryClass("NorvPanel"));
  EXPECT_EQ(ctlkit::FindLibraryClass(CLSID_OlderNorvPanel), ctlkit::FindLibraryClass("NorvPanel"));
  EXPECT_EQ(ctlkit::FindLibraryClass("NorvSlide"), nullptr);
  const auto rows = ctlkit::LibraryClasses();
  // Starting j at i + 1 compares each pair once and no row with itself; three rows give the pairs
  // 0-1, 0-2 and 1-2.
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      EXPECT_NE(*rows[i].clsid, *rows[j].clsid) << rows[i].name << " and " << rows[j].name;
      EXPECT_STRNE(rows[i].name, rows[j].name);
    }
}

}  // namespace
