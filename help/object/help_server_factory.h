// CHelpServerFactory: the class factory of the help server, counted on the module like every
// object of the library.
#pragma once

#include <atomic>

#include "object/help_module.h"
#include "win/unknown.h"

namespace help {

class CHelpServerFactory final : public IUnknown {
 public:
  explicit CHelpServerFactory(HelpModule& module) : factory_(*this, this, module), module_(module) {}
  CHelpServerFactory(const CHelpServerFactory&) = delete;
  CHelpServerFactory& operator=(const CHelpServerFactory&) = delete;

  // The non-delegating IUnknown.
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

 private:
  ~CHelpServerFactory() = default;

  class FactoryInterface final : public IClassFactory {
   public:
    FactoryInterface(CHelpServerFactory& owner, IUnknown* controlling, HelpModule& module)
        : owner_(owner), controlling_(controlling), module_(module) {}
    HRESULT QueryInterface(REFIID iid, void** out) override { return controlling_->QueryInterface(iid, out); }
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    HRESULT LockServer(BOOL lock) override;

   private:
    [[maybe_unused]] CHelpServerFactory& owner_;
    IUnknown* controlling_;
    HelpModule& module_;
    std::atomic<LONG> calls_{0};
  };

  FactoryInterface factory_;
  std::atomic<LONG> refs_{0};
  HelpModule& module_;
};

// DllGetClassObject's work: a factory for CLSID_HelpServer, answered with `iid`.
HRESULT GetHelpClassObject(HelpModule& module, REFCLSID clsid, REFIID iid, void** out);

}  // namespace help
