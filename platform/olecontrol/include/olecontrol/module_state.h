// The framework's state of one library: its instance handle and the handle its resources come
// from. Each library that links the framework has its own; code entered from outside (an
// interface method, a window message) selects it for its duration with AFX_MANAGE_STATE, so
// that dialogs and strings come from the library's own resources.
#pragma once

#include "win/types.h"

class COleControlModule;

struct AFX_MODULE_STATE {
  HINSTANCE m_hCurrentInstanceHandle = nullptr;
  HINSTANCE m_hCurrentResourceHandle = nullptr;
  COleControlModule* m_pModule = nullptr;
};

// This library's state.
AFX_MODULE_STATE* AfxGetStaticModuleState();
// The state selected on this thread (this library's when none is).
AFX_MODULE_STATE* AfxGetModuleState();
// The library's instance (the program's when the framework is linked into a program).
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resources);

// Selects a state for its lifetime and restores the previous one.
class AFX_MAINTAIN_STATE {
 public:
  explicit AFX_MAINTAIN_STATE(AFX_MODULE_STATE* state);
  AFX_MAINTAIN_STATE(const AFX_MAINTAIN_STATE&) = delete;
  AFX_MAINTAIN_STATE& operator=(const AFX_MAINTAIN_STATE&) = delete;
  ~AFX_MAINTAIN_STATE();

 private:
  AFX_MODULE_STATE* previous_;
};

#define AFX_MANAGE_STATE(state) AFX_MAINTAIN_STATE norv_module_state_guard_(state)
