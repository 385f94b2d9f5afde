// The frame's one class-factory shape and the exports that need no registry.
#include <new>

#include "win/guid.h"
#include "zxr/server_frame.h"

namespace zxr {

// Holds the server in memory while above zero: LockServer raises and lowers it, FrameCanUnloadNow
// reads it.
std::atomic<LONG> ServerObjectCount{0};
// FrameRegisterServer asks for this module's path. While it is null, GetModuleFileNameA reports
// the path of the running program instead.
HMODULE FrameModule = nullptr;

namespace {

// A table of operations and a reference count; the creation routine is the class's own.
// Factories are not counted in ServerObjectCount.
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(CreateRoutine create) : create_(create) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG Release() override {
    // The count is copied first, since refs_ may not be read after the delete.
    const LONG left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return create_(iid, out);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) ++ServerObjectCount;
    else --ServerObjectCount;
    return S_OK;
  }

 private:
  CreateRoutine create_;
  // Starts at zero, so the first AddRef, made directly or by QueryInterface, is the caller's own
  // reference.
  std::atomic<LONG> refs_{0};
};

}  // namespace

HRESULT CreateThenQuery(IUnknown* (*make)(), REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  IUnknown* object = make();
  if (object == nullptr) return E_OUTOFMEMORY;
  // A temporary reference holds the object during the query. If the query succeeds, the caller's
  // reference remains after Release; if it fails, Release drops the last one and the object goes.
  // This relies on make returning an object whose count is still zero.
  object->AddRef();
  const HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

// Each successful call makes a new factory holding one reference for the caller. An unknown class
// gives E_FAIL.
HRESULT FrameGetClassObject(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID iid, void** out,
                            FactoryHandOut handOut) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  for (const ClassEntry& entry : classes) {
    if (*entry.clsid != clsid) continue;
    auto* factory = new (std::nothrow) ClassFactory(entry.create);
    if (factory == nullptr) return E_OUTOFMEMORY;
    // In this mode the caller gets an IClassFactory pointer whatever interface was asked for.
    if (handOut == FactoryHandOut::ignore_iid) {
      factory->AddRef();
      *out = static_cast<IClassFactory*>(factory);
      return S_OK;
    }
    const HRESULT hr = factory->QueryInterface(iid, out);
    // A failed query added no reference, so the count is still zero and Release would take it to
    // -1 without freeing the factory.
    if (FAILED(hr)) delete factory;
    return hr;
  }
  return E_FAIL;
}

HRESULT FrameCanUnloadNow() { return ServerObjectCount.load() == 0 ? S_OK : S_FALSE; }

std::string GuidToString(REFGUID guid) { return norv::guid_to_string(guid); }

std::string ConcatString(std::string_view first, std::string_view second) {
  std::string joined(first);
  joined += second;
  return joined;
}

}  // namespace zxr
