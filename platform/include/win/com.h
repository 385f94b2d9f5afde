// COM runtime services: initialisation, creation of in-process objects by class identifier
// (through HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32), task memory, GUID text.
#pragma once

#include "win/unknown.h"

// Task memory: the allocator that both sides of an interface share.
LPVOID CoTaskMemAlloc(SIZE_T size);
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size);
void CoTaskMemFree(LPVOID block);

// Task memory as an object (the shell hands it out, SHGetMalloc). GetSize answers at least the
// size asked for; DidAlloc cannot tell and answers -1.
inline constexpr IID IID_IMalloc{0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
struct IMalloc : IUnknown {
  virtual void* Alloc(SIZE_T size) = 0;
  virtual void* Realloc(void* block, SIZE_T size) = 0;
  virtual void Free(void* block) = 0;
  virtual SIZE_T GetSize(void* block) = 0;
  virtual int DidAlloc(void* block) = 0;
  virtual void HeapMinimize() = 0;
};
using LPMALLOC = IMalloc*;

// ---- Initialisation ----------------------------------------------------------------------
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
inline constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

// S_OK the first time on a thread, S_FALSE when the thread is already initialised,
// RPC_E_CHANGED_MODE for another concurrency model. Each success needs a CoUninitialize.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD co_init);
void CoUninitialize();

// ---- Creation ----------------------------------------------------------------------------
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                                    CLSCTX_REMOTE_SERVER;

struct COSERVERINFO;

// Only in-process servers exist here. A class with no InprocServer32 registration fails with
// REGDB_E_CLASSNOTREG; a library that cannot be loaded or lacks DllGetClassObject fails with
// HRESULT_FROM_WIN32 of the loader's error (ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND, ...);
// the library's own answer (E_FAIL for a class it does not serve) is passed on unchanged.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO* server_info, REFIID riid, LPVOID* ppv);
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* ppv);
// Unloads the libraries that COM loaded and whose DllCanUnloadNow answers S_OK. The last
// CoUninitialize of the process does the same.
void CoFreeUnusedLibraries();

// The server entry points' shapes.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID riid, LPVOID* ppv);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();

// ---- GUID text ---------------------------------------------------------------------------
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case. StringFromGUID2 returns the
// characters written with the NUL (39), or 0 when `size` is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size);
// The text is allocated with CoTaskMemAlloc.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
// CO_E_CLASSSTRING for text that is no braced GUID.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCOLESTR text, LPGUID iid);
