// The COM runtime: initialisation counting, creation by class identifier through the
// registry, the failures of each step, unloading unused libraries, GUID text.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "fixtures/com_probe.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

std::string test_library(const char* file) {
  std::string path = "C:" + (norv::test::bin_dir().parent_path() / "tests" / file).string();
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// Registers a class identifier for a library path (which need not exist).
void register_class(REFCLSID clsid, const std::string& path) {
  std::string key = "CLSID\\" + norv::guid_to_string(clsid) + "\\InprocServer32";
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, path.c_str(), 0), ERROR_SUCCESS);
}

class Com : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

TEST(ComInit, CountsPerThreadAndKeepsTheModel) {
  IUnknown* unknown = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&unknown)),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  // Another thread, never initialised, is in the implicit multithreaded apartment.
  HRESULT other = S_OK;
  std::thread([&] {
    other = CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&unknown));
  }).join();
  EXPECT_EQ(other, REGDB_E_CLASSNOTREG);
  CoUninitialize();
}

TEST_F(Com, CreatesThroughTheRegisteredLibrary) {
  HMODULE server = LoadLibraryA(test_library("com_probe.so").c_str());
  ASSERT_NE(server, nullptr);
  auto register_server = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(server, "DllRegisterServer"));
  ASSERT_NE(register_server, nullptr);
  ASSERT_EQ(register_server(), S_OK);
  FreeLibrary(server);
  EXPECT_EQ(GetModuleHandleA("com_probe.dll"), nullptr);

  IComProbe* probe = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_ALL, IID_IComProbe, reinterpret_cast<void**>(&probe)),
            S_OK);
  EXPECT_EQ(probe->Answer(), 42);
  EXPECT_NE(GetModuleHandleA("com_probe.dll"), nullptr);
  // A live object keeps its library loaded.
  CoFreeUnusedLibraries();
  EXPECT_NE(GetModuleHandleA("com_probe.dll"), nullptr);
  EXPECT_EQ(probe->Release(), 0u);
  CoFreeUnusedLibraries();
  EXPECT_EQ(GetModuleHandleA("com_probe.dll"), nullptr);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_ComProbe, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IComProbe, reinterpret_cast<void**>(&probe)), S_OK);
  probe->Release();
  factory->Release();
}

TEST_F(Com, EachFailingStepHasItsCode) {
  const CLSID unregistered{0x6E6F7276, 0x00FF, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xFF}};
  const CLSID served_elsewhere{0x6E6F7276, 0x00FE, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xFE}};
  const CLSID no_entry_point{0x6E6F7276, 0x00FD, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xFD}};
  const CLSID missing_library{0x6E6F7276, 0x00FC, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xFC}};
  const CLSID no_server_key{0x6E6F7276, 0x00FB, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0xFB}};
  register_class(served_elsewhere, test_library("com_probe.so"));  // the library does not serve it
  register_class(no_entry_point, test_library("no_class_object.so"));
  register_class(missing_library, test_library("gone.so"));
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ("CLSID\\" + norv::guid_to_string(no_server_key)).c_str(), REG_SZ,
                         "A class without a server", 0),
            ERROR_SUCCESS);
  struct Case {
    const char* what;
    const CLSID& clsid;
    DWORD context;
    HRESULT expected;
  } cases[] = {
      {"unregistered class", unregistered, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {"class key without InprocServer32", no_server_key, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {"class the library does not serve", served_elsewhere, CLSCTX_INPROC_SERVER, E_FAIL},
      {"library without DllGetClassObject", no_entry_point, CLSCTX_INPROC_SERVER,
       HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)},
      {"library file missing", missing_library, CLSCTX_INPROC_SERVER, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
      {"local server only", served_elsewhere, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
  };
  for (const auto& c : cases) {
    IUnknown* unknown = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, c.context, IID_IUnknown, reinterpret_cast<void**>(&unknown)),
              c.expected)
        << c.what;
    EXPECT_EQ(unknown, nullptr) << c.what;
  }
  EXPECT_EQ(CoCreateInstance(unregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_INVALIDARG);
}

TEST(GuidText, WideFormsRoundTrip) {
  const GUID guid{0xC5006001, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
  OLECHAR text[39];
  EXPECT_EQ(StringFromGUID2(guid, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{C5006001-AB3B-11CE-8468-0000B468276B}");
  EXPECT_EQ(StringFromGUID2(guid, text, 38), 0);
  LPOLESTR allocated = nullptr;
  ASSERT_EQ(StringFromCLSID(guid, &allocated), S_OK);
  EXPECT_EQ(std::u16string(allocated), std::u16string(text));
  CoTaskMemFree(allocated);
  CLSID parsed{};
  EXPECT_EQ(CLSIDFromString(u"{c5006001-ab3b-11ce-8468-0000b468276b}", &parsed), S_OK);
  EXPECT_EQ(parsed, guid);
  EXPECT_EQ(CLSIDFromString(u"Pixvert.Image", &parsed), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(u"{C5006001-AB3B-11CE-8468-0000B468276B}x", &parsed), CO_E_CLASSSTRING);
  EXPECT_EQ(IIDFromString(u"nonsense", &parsed), E_INVALIDARG);
}

}  // namespace
