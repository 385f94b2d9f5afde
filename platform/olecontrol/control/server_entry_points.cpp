// The control library's entry points and DllMain: the module starts when the library is loaded
// and ends when it goes.
#include "norv/dll_main.h"
#include "olecontrol/control_module.h"
#include "olecontrol/module_state.h"
#include "win/module.h"

namespace {

// Ties the control library to the loader and to COM. Attaching records the library's handle in the
// framework state before InitInstance runs, so that the module's start already finds its resources
// there, and detaching runs ExitInstance. The exported functions then serve class objects, answer
// whether the library can go, and register or unregister it.
BOOL OleControlDllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  AFX_MODULE_STATE* state = AfxGetStaticModuleState();
  if (reason == DLL_PROCESS_ATTACH) {
    state->m_hCurrentInstanceHandle = instance;
    state->m_hCurrentResourceHandle = instance;
    COleControlModule* module = AfxGetModule();
    if (module == nullptr) return TRUE;
    module->m_hInstance = instance;
    AFX_MANAGE_STATE(state);
    return module->InitInstance();
  }
  if (reason == DLL_PROCESS_DETACH) {
    if (COleControlModule* module = AfxGetModule()) {
      AFX_MANAGE_STATE(state);
      module->ExitInstance();
    }
  }
  return TRUE;
}

}  // namespace

NORV_DLL_MAIN(OleControlDllMain);

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  COleObjectFactory* factory = COleObjectFactory::Find(clsid);
  if (factory == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  // QueryInterface adds the caller's reference and returns the error for an interface the factory
  // lacks, with *ppv already null.
  return factory->GetClassFactory()->QueryInterface(riid, ppv);
}

// Each living control holds a lock, so the library stays loaded while one exists.
STDAPI DllCanUnloadNow() { return AfxOleLockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() { return norv::olecontrol::register_server(TRUE); }

STDAPI DllUnregisterServer() { return norv::olecontrol::register_server(FALSE); }
