// The four entry points of help.so and its DllMain. The library keeps its own module record
// and class factory.
#include <memory>
#include <new>

#include "norv/dll_main.h"
#include "object/help_module.h"
#include "object/help_server_factory.h"
#include "object/registration.h"
#include "view/render_window.h"
#include "win/errors.h"
#include "win/module.h"

namespace {

// Lives from process attach to detach; the entry points check it before using it.
std::unique_ptr<help::HelpModule> g_module;

BOOL HelpDllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Without the throwing form of new, a failed allocation becomes FALSE, which refuses the load,
    // and no exception leaves the entry point.
    g_module.reset(new (std::nothrow) help::HelpModule(instance));
    if (!g_module) return FALSE;
    return help::RegisterRenderWindowClass(instance) ? TRUE : FALSE;
  }
  if (reason == DLL_PROCESS_DETACH) {
    // Read before the reset destroys the record, because the window class is unregistered with the
    // instance it was registered for.
    const HINSTANCE instance_at_load = g_module ? g_module->instance : instance;
    g_module.reset();
    help::UnregisterRenderWindowClass(instance_at_load);
  }
  return TRUE;
}

}  // namespace

NORV_DLL_MAIN(HelpDllMain);

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!g_module) return E_UNEXPECTED;
  return help::GetHelpClassObject(*g_module, clsid, iid, out);
}

// S_FALSE needs a record that still refuses unloading; with no record the answer is S_OK.
STDAPI DllCanUnloadNow() { return g_module && !g_module->can_unload() ? S_FALSE : S_OK; }

STDAPI DllRegisterServer() {
  if (!g_module) return E_UNEXPECTED;
  return help::RegisterHelpServer(g_module->instance);
}

STDAPI DllUnregisterServer() { return help::UnregisterHelpServer(); }
