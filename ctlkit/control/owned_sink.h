// The sink an object gives the controls inside it: a separate object with its own reference
// count, so a control that releases it late (or outlives its owner) neither frees the owner twice
// nor calls it after it went; the owner clears its back-pointer when it ends.
#pragma once

#include <atomic>
#include <type_traits>

#include "ctlkit/control.h"

namespace ctlkit {

template <class Interface>
class OwnedSink : public Interface {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    const bool second = std::is_base_of_v<INorvNotify2, Interface> && iid == IID_INorvNotify2;
    if (iid != IID_IUnknown && iid != IID_INorvNotify && !second) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~OwnedSink() = default;

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace ctlkit
