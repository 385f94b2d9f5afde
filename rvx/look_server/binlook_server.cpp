// binlook: the look object's own server. Registering it also names the look that comes with the
// program, "rvx.rjv" beside the server, as the bin browsers' default look, as an installer would.
#include <string>

#include "look/look_object.h"
#include "norv/dll_main.h"
#include "win/module.h"
#include "win/registry.h"
#include "zxr/server_frame.h"

namespace {

constexpr char kLookKey[] = "Software\\Norv\\BinRoamer";
constexpr char kLookValue[] = "DefaultLook";

HRESULT create_look(REFIID iid, void** out) { return zxr::CreateThenQuery(&rvx::BinLookObject::Make, iid, out); }

// Class creation, registration and removal all read this one table, so a class added here reaches
// all three.
const zxr::ClassEntry kClasses[] = {{&CLSID_BinLook, &create_look}};

std::string DefaultLookPath() {
  char module[MAX_PATH] = "";
  const DWORD length = GetModuleFileNameA(zxr::FrameModule, module, MAX_PATH);
  std::string path(module, length);
  // Keeps the module's path up to and including its last backslash: C:\App\binlook.dll gives
  // C:\App\rvx.rjv. When the module's name cannot be read, `length` is 0 and the bare file name is
  // returned.
  const std::size_t separator = path.find_last_of('\\');
  return (separator == std::string::npos ? std::string() : path.substr(0, separator + 1)) + "rvx.rjv";
}

BOOL DllMain(HINSTANCE instance, DWORD, LPVOID) {
  // DefaultLookPath needs this handle to find the server's own folder; a null handle would give
  // the host program's.
  zxr::FrameModule = instance;
  return TRUE;
}

}  // namespace

NORV_DLL_MAIN(DllMain);

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return zxr::FrameGetClassObject(kClasses, clsid, iid, out);
}

STDAPI DllCanUnloadNow() { return zxr::FrameCanUnloadNow(); }

STDAPI DllRegisterServer() {
  // The classes come first: unless they register with S_OK, no default look is written.
  const HRESULT registered = zxr::FrameRegisterServer(kClasses);
  if (registered != S_OK) return registered;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kLookKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return SELFREG_E_CLASS;
  }
  const std::string path = DefaultLookPath();
  // The size counts the terminating null, as REG_SZ data should.
  const LSTATUS written = RegSetValueExA(key, kLookValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                         DWORD(path.size() + 1));
  RegCloseKey(key);
  return written == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
  HKEY key = nullptr;
  // A missing key is no error here, and the result is that of the class removal alone.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLookKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, kLookValue);
    RegCloseKey(key);
  }
  return zxr::FrameUnregisterServer(kClasses);
}
