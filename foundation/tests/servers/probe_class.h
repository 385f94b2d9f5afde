// A framework class answering ICuProbe, shared by both test servers.
#pragma once

#include <new>
#include <string>

#include "comutils_probe.h"
#include "foundation/comutils.h"
#include "win/debug.h"

class ProbeObject : public ComUtilsObject, public ICuProbe {
 public:
  ProbeObject(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {}

  COMUTILS_FORWARD_IUNKNOWN

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
    // The cast selects the ICuProbe base, whose address and virtual table differ from those of the
    // ComUtilsObject base.
    if (riid == IID_ICuProbe) return ComUtilsGetInterface(static_cast<ICuProbe*>(this), ppv);
    return ComUtilsObject::NonDelegatingQueryInterface(riid, ppv);
  }

  LONG GetModuleLockCount() override {
    // The count is read by taking one more lock, subtracting it and releasing it again: with 2
    // locks held the call returns 3 and the probe answers 2.
    LONG count = ComUtilsLockModule(TRUE) - 1;
    ComUtilsLockModule(FALSE);
    return count;
  }
  HRESULT GetClassObjects(REFCLSID clsid, int* count, int* next_cookie, LONG* live) override {
    ComUtilsClassEntry* entry = ComUtilsFindClass(clsid);
    // The three outputs stay untouched on this path, so a caller must check the result before
    // using them.
    if (!entry) return E_FAIL;
    *count = entry->GetObjectList().GetCount();
    *next_cookie = entry->GetObjectList().GetNextCookie();
    *live = entry->GetLiveCount();
    return S_OK;
  }
  HINSTANCE GetModuleInstance() override { return ComUtilsGetModuleInstance(); }
  int GetCookie() override {
    ComUtilsClassEntry* entry = GetClassEntry();
    if (!entry) return -1;
    auto& list = entry->GetObjectList();
    for (int i = 0; i < list.GetCount(); ++i) {
      std::uintptr_t value = 0;
      std::int32_t cookie = -1;
      // The list keeps object addresses as integers; the entry equal to this object's address
      // carries its cookie.
      if (SUCCEEDED(list.GetAt(i, &value, &cookie)) && value == reinterpret_cast<std::uintptr_t>(this))
        return cookie;
    }
    return -1;
  }

  // Gives null when memory runs out, while a failure inside the constructor travels through hr.
  static ComUtilsObject* Create(IUnknown* outer, HRESULT* hr) { return new (std::nothrow) ProbeObject(outer, hr); }
};

inline void LogCallback(const char* what, const char* name, BOOL flag) {
  OutputDebugStringA((std::string(what) + " " + name + " " + (flag ? "1" : "0") + "\n").c_str());
}
