// The library's framework state and the thread's selection of it.
#include "olecontrol/module_state.h"

#include "win/module.h"

namespace {

thread_local AFX_MODULE_STATE* selected = nullptr;

}  // namespace

AFX_MODULE_STATE* AfxGetStaticModuleState() {
  static AFX_MODULE_STATE state = [] {
    AFX_MODULE_STATE made;
    // A library's DllMain replaces this with the library's own handle when it is attached.
    made.m_hCurrentInstanceHandle = GetModuleHandleA(nullptr);
    made.m_hCurrentResourceHandle = made.m_hCurrentInstanceHandle;
    return made;
  }();
  return &state;
}

AFX_MODULE_STATE* AfxGetModuleState() { return selected != nullptr ? selected : AfxGetStaticModuleState(); }

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

void AfxSetResourceHandle(HINSTANCE resources) { AfxGetModuleState()->m_hCurrentResourceHandle = resources; }

AFX_MAINTAIN_STATE::AFX_MAINTAIN_STATE(AFX_MODULE_STATE* state) : previous_(selected) { selected = state; }

AFX_MAINTAIN_STATE::~AFX_MAINTAIN_STATE() { selected = previous_; }
