// The DirectInput object of the built-in DINPUT module: made on request, with no devices.
#include <atomic>

#include "norv/builtin_modules.h"
#include "win/dinput.h"

namespace norv::dinput {
namespace {

class DirectInput final : public IDirectInputA {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectInputA) {
      AddRef();
      *ppv = static_cast<IDirectInputA*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT CreateDevice(REFGUID, IUnknown** created, IUnknown*) override {
    if (created) *created = nullptr;
    return DIERR_DEVICENOTREG;
  }
  // There are no devices to list.
  HRESULT EnumDevices(DWORD, void*, LPVOID, DWORD) override { return S_OK; }
  HRESULT GetDeviceStatus(REFGUID) override { return DIERR_DEVICENOTREG; }
  HRESULT RunControlPanel(HWND, DWORD) override { return S_FALSE; }
  HRESULT Initialize(HINSTANCE, DWORD) override { return S_OK; }

 private:
  ~DirectInput() = default;
  std::atomic<ULONG> references_{1};
};

}  // namespace
}  // namespace norv::dinput

extern "C" HRESULT WINAPI DirectInputCreateA(HINSTANCE, DWORD, LPDIRECTINPUTA* input, IUnknown* outer) {
  if (!input) return E_POINTER;
  *input = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  *input = new norv::dinput::DirectInput();
  return S_OK;
}

namespace {
const norv::builtin::Exports dinput_exports("DINPUT",
                                            {{"DirectInputCreateA", reinterpret_cast<FARPROC>(&DirectInputCreateA)}});
}  // namespace
