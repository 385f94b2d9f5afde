// A stand-in for the video product's device namespace class (outside the suite), so that the
// device tree root's tests can cover its third and fourth children: a folder that opens the path
// "Devices\Chronobays" and names each node by the path it was opened with.
#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "binsrv/binsrv_ids.h"
#include "binsrv/namespace_leaf.h"
#include "norv/dll_main.h"
#include "zxr/server_frame.h"

namespace {

class FakeDevices final : public binsrv::NamespaceLeaf {
 public:
  explicit FakeDevices(std::string name) : name_(std::move(name)) { ++zxr::ServerObjectCount; }
  ~FakeDevices() { --zxr::ServerObjectCount; }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = iid == IID_IUnknown || iid == IID_INamespaceFolder ? static_cast<INamespaceFolder*>(this) : nullptr;
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetInfo(BinItemInfo* info) override {
    if (info->mask == 0) {
      info->mask = BIN_INFO_NAME;
      return S_OK;
    }
    info->text = name_.c_str();
    return S_OK;
  }
  HRESULT OpenChild(INamespaceFolder** node, const char* path) override {
    *node = nullptr;
    if (std::strcmp(path, "Devices\\Chronobays") != 0) return E_FAIL;
    *node = new (std::nothrow) FakeDevices(path);
    if (*node == nullptr) return E_OUTOFMEMORY;
    (*node)->AddRef();
    return S_OK;
  }

 private:
  std::atomic<ULONG> references_{0};
  std::string name_;
};

IUnknown* make_devices() { return static_cast<INamespaceFolder*>(new (std::nothrow) FakeDevices("Devices")); }

HRESULT create_devices(REFIID iid, void** out) { return zxr::CreateThenQuery(&make_devices, iid, out); }

const zxr::ClassEntry kClasses[] = {{&CLSID_DeviceNamespace, &create_devices}};

BOOL DllMain(HINSTANCE instance, DWORD, LPVOID) {
  zxr::FrameModule = instance;
  return TRUE;
}

}  // namespace

NORV_DLL_MAIN(DllMain);

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return zxr::FrameGetClassObject(kClasses, clsid, iid, out);
}
STDAPI DllCanUnloadNow() { return zxr::FrameCanUnloadNow(); }
STDAPI DllRegisterServer() { return zxr::FrameRegisterServer(kClasses); }
STDAPI DllUnregisterServer() { return zxr::FrameUnregisterServer(kClasses); }
