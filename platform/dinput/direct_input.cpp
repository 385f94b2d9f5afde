// The DirectInput object of the built-in DINPUT module: made on request, with no devices.
#include "com/builtin_class.h"
#include "norv/builtin_modules.h"
#include "win/dinput.h"

namespace norv::dinput {
namespace {

// Creating a device or asking for its status fails as not registered, while listing succeeds
// without calling the callback, so a program finds an empty list rather than an error.
class DirectInput final : public com::SingleInterfaceObject<DirectInput, IDirectInputA, IID_IDirectInputA> {
 public:
  HRESULT CreateDevice(REFGUID, IUnknown** created, IUnknown*) override {
    // Clears the result before failing, so the caller is not left with a stale pointer.
    if (created) *created = nullptr;
    return DIERR_DEVICENOTREG;
  }
  // There are no devices to list.
  HRESULT EnumDevices(DWORD, void*, LPVOID, DWORD) override { return S_OK; }
  HRESULT GetDeviceStatus(REFGUID) override { return DIERR_DEVICENOTREG; }
  HRESULT RunControlPanel(HWND, DWORD) override { return S_FALSE; }
  HRESULT Initialize(HINSTANCE, DWORD) override { return S_OK; }

 private:
  // Lets the base reach the private destructor.
  friend SingleInterfaceObject;
  ~DirectInput() = default;
};

}  // namespace
}  // namespace norv::dinput

extern "C" HRESULT WINAPI DirectInputCreateA(HINSTANCE, DWORD, LPDIRECTINPUTA* input, IUnknown* outer) {
  if (!input) return E_POINTER;
  *input = nullptr;
  // The result is already null here, so a refused aggregation leaves no stale pointer behind.
  if (outer) return CLASS_E_NOAGGREGATION;
  *input = new norv::dinput::DirectInput();
  return S_OK;
}

namespace {
const norv::builtin::Exports dinput_exports("DINPUT",
                                            {{"DirectInputCreateA", reinterpret_cast<FARPROC>(&DirectInputCreateA)}});
}  // namespace
