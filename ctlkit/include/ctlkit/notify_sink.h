// NorvNotifySink: the base of every event sink a host or a ready-made panel gives its controls.
// Every event answers E_NOTIMPL ("not handled"), so a sink overrides only the events it acts on.
// The sink counts its own references (from any thread) and deletes itself through its virtual
// destructor when the last one goes; it answers IUnknown, INorvNotify and INorvNotify2.
#pragma once

#include <atomic>

#include "ctlkit/control.h"

namespace ctlkit {

class NorvNotifySink : public INorvNotify2 {
 public:
  NorvNotifySink() = default;
  NorvNotifySink(const NorvNotifySink&) = delete;
  NorvNotifySink& operator=(const NorvNotifySink&) = delete;

  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_INorvNotify && iid != IID_INorvNotify2) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = static_cast<INorvNotify2*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT OnDown(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnTrack(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnClick(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnRelease(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnPress(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnRightClick(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnRightPress(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnHover(INorvControl*, WPARAM, LPARAM) override { return E_NOTIMPL; }
  HRESULT OnDropFiles(INorvControl*, HDROP, IDataObject*) override { return E_NOTIMPL; }
  HRESULT OnReleaseUnchanged(INorvControl*) override { return E_NOTIMPL; }

 protected:
  // Only Release ends a sink.
  virtual ~NorvNotifySink() = default;

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace ctlkit
