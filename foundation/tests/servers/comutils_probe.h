// The classes of the two framework test servers and the probe interface their objects answer.
//   comutils_server_a.so: CuA1 (probe), CuA2 (its constructor fails), CuA3 (probe)
//   comutils_server_b.so: CuB1 (probe)
// Class-init and register callbacks write "init <class> <0|1>" and "register <class> <0|1>"
// lines to debug.log; CuA2's destructor writes "A2 destroyed".
#pragma once

#include "win/unknown.h"

inline constexpr CLSID CLSID_CuA1{0x6E6F7276, 0xC0A1, 0x4000, {0x80, 0, 0, 0, 0, 0, 0xC0, 0xA1}};
inline constexpr CLSID CLSID_CuA2{0x6E6F7276, 0xC0A2, 0x4000, {0x80, 0, 0, 0, 0, 0, 0xC0, 0xA2}};
inline constexpr CLSID CLSID_CuA3{0x6E6F7276, 0xC0A3, 0x4000, {0x80, 0, 0, 0, 0, 0, 0xC0, 0xA3}};
inline constexpr CLSID CLSID_CuB1{0x6E6F7276, 0xC0B1, 0x4000, {0x80, 0, 0, 0, 0, 0, 0xC0, 0xB1}};
inline constexpr IID IID_ICuProbe{0x6E6F7276, 0xC0FF, 0x4000, {0x80, 0, 0, 0, 0, 0, 0xC0, 0xFF}};

struct ICuProbe : IUnknown {
  // The module's lock count.
  virtual LONG GetModuleLockCount() = 0;
  // The object list of a class of this module: count, next cookie, live count. E_FAIL for a
  // class the module does not have.
  virtual HRESULT GetClassObjects(REFCLSID clsid, int* count, int* next_cookie, LONG* live) = 0;
  // The instance handle the module received at attach.
  virtual HINSTANCE GetModuleInstance() = 0;
  // The cookie of this object in its class's object list, or -1.
  virtual int GetCookie() = 0;
};
