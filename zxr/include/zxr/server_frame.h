// Kept apart from the foundation's COM framework: these objects are never aggregated and the registry routines answer -1, as these servers' callers expect.
// The small COM server frame of the graphics library, also used by the bin browser servers:
// one class-factory shape with a creation routine per class, one module-wide object count,
// and the registry routines. A server lists its classes once and forwards its four exports
// to the Frame* functions.
#pragma once

#include <atomic>
#include <span>
#include <string>
#include <string_view>

#include "win/unknown.h"

namespace zxr {

// Makes a new object of one class and asks it for `iid` (the object starts at reference count
// 0); on failure no object survives and *out is null.
using CreateRoutine = HRESULT (*)(REFIID iid, void** out);

struct ClassEntry {
  const CLSID* clsid;
  CreateRoutine create;
};

// A creation routine's usual body: makes an object with `make` (null: out of memory; the object
// starts at reference count 0), then runs AddRef, QueryInterface and Release, so that an object
// whose interface is refused is gone again.
HRESULT CreateThenQuery(IUnknown* (*make)(), REFIID iid, void** out);

// Objects alive plus outstanding LockServer(TRUE) calls, for the module that links the frame.
// Each object's constructor adds one and its destructor subtracts one.
extern std::atomic<LONG> ServerObjectCount;

// The module handle that DllMain keeps.
extern HMODULE FrameModule;

// How DllGetClassObject hands out the factory of a listed class: through the factory's
// QueryInterface for the asked interface, or as the factory itself whatever interface is asked
// (callers ask for IClassFactory).
enum class FactoryHandOut { query_iid, ignore_iid };

// DllGetClassObject over a class list: E_FAIL for an unlisted class.
HRESULT FrameGetClassObject(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID iid, void** out,
                            FactoryHandOut handOut = FactoryHandOut::query_iid);
// DllCanUnloadNow: S_OK when no object lives and no lock is held, else S_FALSE.
HRESULT FrameCanUnloadNow();
// DllRegisterServer and DllUnregisterServer over a class list: stop at the first failing class
// and return its result (-1), 0 when all succeed.
HRESULT FrameRegisterServer(std::span<const ClassEntry> classes);
HRESULT FrameUnregisterServer(std::span<const ClassEntry> classes);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits.
std::string GuidToString(REFGUID guid);
// first followed by second.
std::string ConcatString(std::string_view first, std::string_view second);
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32: default value = path, "threadingModel" =
// "both". 0, or -1 when a registry call fails.
LONG RegisterInprocServer(REFCLSID clsid, const char* path);
// Deletes CLSID\{clsid}\InprocServer32 and then CLSID\{clsid}. 0, or -1 when any step fails.
LONG UnregisterInprocServer(REFCLSID clsid);

}  // namespace zxr
