// The driver stand-in as a module: registering it names it as the camera's driver service (the
// "ImagePath" of HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\FtxTHP), and the layer asks
// its DllGetClassObject for the driver when "\\.\FtxTHPn" is opened.
#include "camera_driver.h"
#include "norv/dll_main.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

constexpr char kServiceKey[] = "System\\CurrentControlSet\\Services\\FtxTHP";

HINSTANCE g_instance = nullptr;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_instance = instance;
  return TRUE;
}
NORV_DLL_MAIN(DllMain);

ftxthp::CameraDriver& driver() {
  // Lives as long as the process: the layer keeps a loaded driver for every handle to come.
  static ftxthp::CameraDriver* const the_driver = new ftxthp::CameraDriver;
  return *the_driver;
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualGUID(clsid, norv::driver::CLSID_NorvDeviceDriver)) return CLASS_E_CLASSNOTAVAILABLE;
  *object = static_cast<norv::driver::Driver*>(&driver());
  return S_OK;
}

STDAPI DllCanUnloadNow() { return S_FALSE; }

STDAPI DllRegisterServer() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(g_instance, path, sizeof path);
  if (length == 0 || length >= sizeof path) return SELFREG_E_CLASS;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kServiceKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return SELFREG_E_CLASS;
  const LSTATUS status =
      RegSetValueExA(key, "ImagePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), length + 1);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
  const LSTATUS status = RegDeleteKeyA(HKEY_LOCAL_MACHINE, kServiceKey);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
