// The base of the framework's COM objects: one reference count for every interface the object
// answers, and an IDispatch over the class's dispatch map. A derived class answers its own
// interfaces in GetInterfaceHook and is deleted (OnFinalRelease) when the last reference goes.
#pragma once

#include <atomic>
#include <string>

#include "olecontrol/dispatch_map.h"
#include "win/oleauto.h"

class CCmdTarget {
 public:
  CCmdTarget();
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget();

  ULONG ExternalAddRef();
  ULONG ExternalRelease();
  HRESULT ExternalQueryInterface(REFIID riid, void** ppv);

  // The object's dispatch interface (null without a dispatch map).
  IDispatch* GetIDispatch(BOOL add_reference);
  virtual const norv::olecontrol::DispatchMap* GetDispatchMap() const { return nullptr; }
  // The name put into EXCEPINFO's source for errors this object raises.
  virtual std::string GetSourceName() const { return {}; }

 protected:
  // The interface for `riid` without a reference added, or null. IUnknown, IDispatch and the
  // dispatch interface's own IID (SetPrimaryDispatchIID) are answered by the base.
  virtual void* GetInterfaceHook(REFIID riid);
  virtual void OnFinalRelease();
  void SetPrimaryDispatchIID(REFIID iid) { primary_dispatch_iid_ = iid; }

 private:
  class DispatchInterface final : public IDispatch {
   public:
    explicit DispatchInterface(CCmdTarget& owner) : owner_(owner) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return owner_.ExternalQueryInterface(riid, ppv); }
    ULONG AddRef() override { return owner_.ExternalAddRef(); }
    ULONG Release() override { return owner_.ExternalRelease(); }
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argument_error) override;

   private:
    CCmdTarget& owner_;
  };

  std::atomic<ULONG> references_{1};
  DispatchInterface dispatch_{*this};
  IID primary_dispatch_iid_ = IID_IDispatch;
};
