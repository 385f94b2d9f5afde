// DirectInput: the object can be made (programs probe for it), but it offers no devices.
#pragma once

#include "win/unknown.h"

// Declares the DirectInput object that DirectInputCreateA hands out, with its result codes and the
// version a program passes in.
inline constexpr HRESULT DIERR_NOTINITIALIZED = HRESULT_FROM_WIN32(21);  // ERROR_NOT_READY
inline constexpr HRESULT DIERR_DEVICENOTREG = REGDB_E_CLASSNOTREG;
inline constexpr DWORD DIRECTINPUT_VERSION = 0x0300;

inline constexpr IID IID_IDirectInputA{0x89521360, 0xAA8A, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

struct IDirectInputA : IUnknown {
  // Returns a plain IUnknown because this header declares no device interface.
  virtual HRESULT CreateDevice(REFGUID device, IUnknown** created, IUnknown* outer) = 0;
  // The callback is untyped, so the compiler cannot check its signature.
  virtual HRESULT EnumDevices(DWORD type, void* callback, LPVOID context, DWORD flags) = 0;
  virtual HRESULT GetDeviceStatus(REFGUID device) = 0;
  virtual HRESULT RunControlPanel(HWND owner, DWORD flags) = 0;
  virtual HRESULT Initialize(HINSTANCE instance, DWORD version) = 0;
};
using LPDIRECTINPUTA = IDirectInputA*;

extern "C" HRESULT WINAPI DirectInputCreateA(HINSTANCE instance, DWORD version, LPDIRECTINPUTA* input,
                                             IUnknown* outer);
