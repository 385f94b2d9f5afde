// binsrv2's entry point and its four exports over the class table: the graphics library's
// server frame, with the factory handed out whatever interface is asked and every failure of
// registration reported as E_FAIL.
#include "frame/class_table.h"
#include "frame/module_state.h"
#include "norv/dll_main.h"
#include "zxr/server_frame.h"

namespace {

// Every call, whatever the reason, keeps the module handle and runs the processor test.
BOOL DllMain(HINSTANCE instance, DWORD, LPVOID) {
  zxr::FrameModule = instance;
  binsrv::run_processor_test();
  return TRUE;
}

}  // namespace

NORV_DLL_MAIN(DllMain);

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return zxr::FrameGetClassObject(binsrv::class_table(), clsid, iid, out, zxr::FactoryHandOut::ignore_iid);
}

STDAPI DllCanUnloadNow() { return zxr::FrameCanUnloadNow(); }

STDAPI DllRegisterServer() { return zxr::FrameRegisterServer(binsrv::class_table()) == 0 ? S_OK : E_FAIL; }

STDAPI DllUnregisterServer() { return zxr::FrameUnregisterServer(binsrv::class_table()) == 0 ? S_OK : E_FAIL; }
