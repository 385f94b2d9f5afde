// The fotrixp server: regsvr32 registers the PAL device's class, devices come through the
// registry, every device of the process posts to one hidden window, and the window goes with
// the library.
#include <gtest/gtest.h>

#include <string>

#include "fotrixp/fotrix_device.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/guid.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/thread.h"
#include "win/user.h"

namespace {

std::string server() { return (norv::test::bin_dir() / "fotrixp.so").string(); }

// Returns an empty string when the key can't be opened, and also when the value can't be read,
// because the buffer starts zeroed and the query's result is not checked.
std::string threading_model() {
  const std::string path = "CLSID\\" + norv::guid_to_string(CLSID_FotrixDevicePAL) + "\\InprocServer32";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char text[32] = {};
  DWORD size = sizeof text;
  RegQueryValueExA(key, "ThreadingModel", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return text;
}

TEST(FotrixServer, DevicesComeThroughTheRegistryAndShareOneWindow) {
  const std::string tool = (norv::test::bin_dir() / "regsvr32").string();
  // Registration has to come first: CoCreateInstance below finds the server's path by looking up
  // the CLSID in the registry.
  ASSERT_EQ(norv::test::run_tool({tool, "/s", server()}), 0);
  EXPECT_EQ(threading_model(), "Both");

  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  IFotrixAcquire* first = nullptr;
  IFotrixProcess* second = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FotrixDevicePAL, nullptr, CLSCTX_INPROC_SERVER, IID_IFotrixAcquire,
                             reinterpret_cast<void**>(&first)),
            S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_FotrixDevicePAL, nullptr, CLSCTX_INPROC_SERVER, IID_IFotrixProcess,
                             reinterpret_cast<void**>(&second)),
            S_OK);
  const HWND window = FindWindowA("ftxNfyWnd", "nfy");
  EXPECT_NE(window, nullptr);
  // The window belongs to the thread that created the devices, here the test's own, so messages
  // posted to it are handled only when this thread dispatches them.
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
  short width = 0, height = 0;
  EXPECT_EQ(second->GetMaxCrop(&width, &height), S_OK);
  EXPECT_EQ(width, 898);
  void* none = nullptr;
  EXPECT_EQ(first->QueryInterface(IID_IFotrixNotify, &none), E_NOINTERFACE);
  // A count of 0 shows that nothing else still holds the device. Both must go before
  // CoUninitialize, which can unload the server and leave these pointers calling into unmapped
  // code.
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_EQ(second->Release(), 0u);
  CoUninitialize();

  ASSERT_EQ(norv::test::run_tool({tool, "/u", "/s", server()}), 0);
  EXPECT_EQ(threading_model(), "");
}

// Loads the server by path and asks its exported entry point for the factory, so this test needs
// no registration and holds the module handle itself.
TEST(FotrixServer, TheWindowGoesWithTheLibrary) {
  HMODULE library = LoadLibraryA(server().c_str());
  ASSERT_NE(library, nullptr);
  auto get_class_object =
      reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(GetProcAddress(library, "DllGetClassObject"));
  ASSERT_NE(get_class_object, nullptr);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(get_class_object(CLSID_FotrixDevicePAL, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IFotrixPort* device = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IFotrixPort, reinterpret_cast<void**>(&device)), S_OK);
  factory->Release();
  EXPECT_NE(FindWindowA("ftxNfyWnd", "nfy"), nullptr);
  device->Release();
  // FreeLibrary unloads only when it drops the last load count. Factory and device are released
  // before it because their code lives in the library.
  ASSERT_TRUE(FreeLibrary(library));
  EXPECT_EQ(FindWindowA("ftxNfyWnd", "nfy"), nullptr);
}

}  // namespace
