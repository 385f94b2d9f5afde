// The four server entry points and DllMain of a framework module.
#include "foundation/comutils.h"
#include "module_state.h"
#include "norv/dll_main.h"
#include "win/module.h"
#include "win/registry.h"

// Ties the DLL's load, unload and COM entry points to the module's class table. On load, DllMain
// stores the instance handle first, because the attach step reads it back to register the module.
// On unload, objects are detached before the classes are shut down.
void ComUtilsProcessAttach(BOOL attach) {
  if (attach) {
    ComUtilsGetModuleMap().RegisterModule(ComUtilsGetModuleInstance());
    return;
  }
  ComUtilsDetachObjects();
  ComUtilsInitClasses(FALSE);
}

namespace {

BOOL ComUtilsDllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    ComUtilsSetModuleInstance(instance);
    // Only the two process reasons are handled here, so thread notifications would be wasted
    // calls.
    DisableThreadLibraryCalls(instance);
    ComUtilsProcessAttach(TRUE);
  } else if (reason == DLL_PROCESS_DETACH) {
    ComUtilsProcessAttach(FALSE);
  }
  return TRUE;
}

}  // namespace

NORV_DLL_MAIN(ComUtilsDllMain);

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  ComUtilsClassEntry* entry = ComUtilsFindClass(rclsid);
  if (!entry) {
    // COM callers expect a null out pointer on failure.
    if (ppv) *ppv = nullptr;
    return E_FAIL;  // an unknown class: E_FAIL, as every server of the suite answers
  }
  return entry->GetClassObject(rclsid, riid, ppv);
}

STDAPI DllCanUnloadNow() { return ComUtilsGetLockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
  HRESULT hr = ComUtilsRegisterClasses();
  RegFlushKey(HKEY_CLASSES_ROOT);
  return hr;
}

STDAPI DllUnregisterServer() { return ComUtilsUnregisterClasses(); }
