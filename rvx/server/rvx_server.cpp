// rvx's entry point and its four exports over the class table and the graphics library's server
// frame. Registration writes the classes browser first, as the library always has.
#include "rvx/delete_routines.h"
#include "frame/class_table.h"
#include "norv/dll_main.h"
#include "zxr/server_frame.h"

namespace {

// Every call keeps the module handle; the delete routines take dialog 101 from this module.
BOOL DllMain(HINSTANCE instance, DWORD, LPVOID) {
  zxr::FrameModule = instance;
  rvx::SetDeleteDialogModule(instance);
  return TRUE;
}

}  // namespace

NORV_DLL_MAIN(DllMain);

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return zxr::FrameGetClassObject(rvx::class_table(), clsid, iid, out);
}

STDAPI DllCanUnloadNow() { return zxr::FrameCanUnloadNow(); }

STDAPI DllRegisterServer() { return zxr::FrameRegisterServer(rvx::registration_order()); }

STDAPI DllUnregisterServer() { return zxr::FrameUnregisterServer(rvx::registration_order()); }
