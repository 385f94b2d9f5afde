// Framework test server A: three classes.
#include "probe_class.h"

namespace {

// Its constructor reports a failure through the HRESULT pointer.
class RefusingObject : public ComUtilsObject {
 public:
  RefusingObject(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) { *hr = E_ACCESSDENIED; }
  ~RefusingObject() override { OutputDebugStringA("A2 destroyed\n"); }
  static ComUtilsObject* Create(IUnknown* outer, HRESULT* hr) { return new (std::nothrow) RefusingObject(outer, hr); }
};

void InitA1(BOOL init, const CLSID*) { LogCallback("init", "A1", init); }
void InitA2(BOOL init, const CLSID*) { LogCallback("init", "A2", init); }
void InitA3(BOOL init, const CLSID*) { LogCallback("init", "A3", init); }
HRESULT RegisterA1(BOOL reg, const CLSID*) {
  LogCallback("register", "A1", reg);
  return S_OK;
}
HRESULT RegisterA3(BOOL reg, const CLSID*) {
  LogCallback("register", "A3", reg);
  return S_OK;
}

// Constructed in this order, so the class list (newest first) is A3, A2, A1.
ComUtilsClassEntry s_a1(&CLSID_CuA1, ProbeObject::Create, InitA1, RegisterA1);
ComUtilsClassEntry s_a2(&CLSID_CuA2, RefusingObject::Create, InitA2, nullptr);
ComUtilsClassEntry s_a3(&CLSID_CuA3, ProbeObject::Create, InitA3, RegisterA3);

}  // namespace
