// rvx as a client sees it: regsvr32 writes and removes the three class keys, DllGetClassObject
// refuses unknown classes, the factory refuses aggregation and answers only its own interfaces,
// and LockServer holds the library loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "rvx/ibin_look.h"
#include "rvx/rvx_ids.h"
#include "win/com.h"
#include "win/module.h"
#include "win/storage.h"
#include "zxr/server_frame.h"

namespace {

const CLSID* const kClasses[] = {&CLSID_BinBrowser, &CLSID_BinTileView, &CLSID_PiconCache};

std::string program(const char* name) { return (norv::test::bin_dir() / name).string(); }

std::string registry_dump() {
  std::string output;
  EXPECT_EQ(norv::test::run_tool({program("regtool"), "dump", "HKEY_CLASSES_ROOT\\CLSID"}, &output), 0);
  return output;
}

TEST(RvxServer, Regsvr32WritesTheThreeClassKeysAndRemovesThem) {
  ASSERT_EQ(norv::test::run_tool({program("regsvr32"), "/s", program("rvx.so")}), 0);
  const std::string dump = registry_dump();
  for (const CLSID* clsid : kClasses) {
    const std::string key = "[HKEY_CLASSES_ROOT\\CLSID\\" + zxr::GuidToString(*clsid) + "\\InprocServer32]\n";
    const std::size_t at = dump.find(key);
    ASSERT_NE(at, std::string::npos) << key << dump;
    const std::string values = dump.substr(at + key.size(), dump.find("\n\n", at) - at - key.size());
    EXPECT_NE(values.find("rvx.so\"\n"), std::string::npos) << values;
    EXPECT_NE(values.find("\"threadingModel\"=\"both\""), std::string::npos) << values;
  }

  ASSERT_EQ(norv::test::run_tool({program("regsvr32"), "/u", "/s", program("rvx.so")}), 0);
  const std::string after = registry_dump();
  for (const CLSID* clsid : kClasses) EXPECT_EQ(after.find(zxr::GuidToString(*clsid)), std::string::npos);
}

TEST(RvxServer, TheFactoryRefusesUnknownClassesAggregationAndForeignInterfaces) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  HMODULE library = LoadLibraryA(program("rvx.so").c_str());
  ASSERT_NE(library, nullptr);
  auto get_class_object = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(library, "DllGetClassObject"));
  auto can_unload = reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(library, "DllCanUnloadNow"));
  ASSERT_TRUE(get_class_object && can_unload);

  void* out = reinterpret_cast<void*>(1);
  const CLSID unknown{0x914F8441, 0xFF2F, 0x11CF, {0xAB, 0x8F, 0x00, 0x80, 0xAD, 0x1F, 0x62, 0xAD}};
  EXPECT_EQ(get_class_object(unknown, IID_IClassFactory, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  // The factory answers IUnknown and IClassFactory only.
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(get_class_object(CLSID_PiconCache, IID_IPersist, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  for (const CLSID* clsid : kClasses) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(get_class_object(*clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IUnknown, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);

    EXPECT_EQ(can_unload(), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(can_unload(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(can_unload(), S_OK);
    EXPECT_EQ(factory->Release(), 0u);
  }
  FreeLibrary(library);
  CoUninitialize();
}

// Registering every server of the program folder, as the demo script and the README do, gives
// the look's class to the real look server: no test piece lies there to take it over.
TEST(RvxServer, EveryServerOfTheProgramFolderRegisteredLeavesTheLookToItsServer) {
  std::vector<std::filesystem::path> servers;
  for (const auto& entry : std::filesystem::directory_iterator(norv::test::bin_dir()))
    if (entry.path().extension() == ".so") servers.push_back(entry.path());
  std::sort(servers.begin(), servers.end());
  ASSERT_NE(std::find(servers.begin(), servers.end(), norv::test::bin_dir() / "binlook.so"), servers.end());
  // Libraries that are no servers refuse, as they do for the script; only the last word counts.
  for (const auto& server : servers) norv::test::run_tool({program("regsvr32"), "/s", server.string()});
  const std::string dump = registry_dump();
  const std::string key = "[HKEY_CLASSES_ROOT\\CLSID\\" + zxr::GuidToString(CLSID_BinLook) + "\\InprocServer32]\n";
  const std::size_t at = dump.find(key);
  ASSERT_NE(at, std::string::npos) << dump;
  const std::string values = dump.substr(at + key.size(), dump.find("\n\n", at) - at - key.size());
  EXPECT_NE(values.find("binlook.so\"\n"), std::string::npos) << values;
}

}  // namespace
