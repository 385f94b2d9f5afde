/*
 * Finds the DirectX version by asking for one feature after another, each success raising the
 * answer from 0x100 up to 0x600. A missing export or interface ends the probe with S_OK and the
 * version reached; a failing DirectDraw call returns its HRESULT, with the version reached still
 * set. Windows NT before major version 5 is answered from DirectInput alone. The public entry runs
 * the probe once under a lock and repeats the stored answer.
 */
#include "foundation/directx_version.h"

#include <mutex>

#include "win/com.h"
#include "win/module.h"
#include "win/sysinfo.h"

namespace norv::foundation {
namespace {

// A library loaded for as long as this lives.
class Library {
 public:
  explicit Library(const char* name) : module_(LoadLibraryA(name)) {}
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  bool Exports(const char* name) const { return module_ && GetProcAddress(module_, name) != nullptr; }

 private:
  HMODULE module_;
};

// Releases a COM pointer when it goes.
template <class Interface>
struct Held {
  Interface* pointer = nullptr;
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (pointer) pointer->Release();
  }
  // Call it only while the pointer is null: a held interface would be overwritten without its
  // Release.
  void** Out() { return reinterpret_cast<void**>(&pointer); }
};

// The temporary lives to the end of the expression, so the DLL is still loaded while its export is
// looked up.
bool DirectInputPresent() { return Library("DINPUT.DLL").Exports("DirectInputCreateA"); }

HRESULT CreateThroughCom(IDirectDraw** directDraw) {
  return CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_ALL, IID_IDirectDraw, reinterpret_cast<void**>(directDraw));
}

// COM for the probe's own class creation, undone afterwards when this call began it.
class ComForProbe {
 public:
  // S_FALSE, for COM already begun on this thread, counts as success too and needs its own
  // CoUninitialize; a failed call must not be balanced.
  ComForProbe() : began_(SUCCEEDED(CoInitialize(nullptr))) {}
  ComForProbe(const ComForProbe&) = delete;
  ComForProbe& operator=(const ComForProbe&) = delete;
  ~ComForProbe() {
    if (began_) CoUninitialize();
  }

 private:
  bool began_;
};

// The locals go in reverse order: interfaces are released first, then COM is ended, and the
// library is freed last.
HRESULT ProbeDirectDraw(DWORD& version, DirectDrawByClass create) {
  Library ddraw("DDRAW.DLL");
  if (!ddraw.Exports("DirectDrawCreate")) return S_OK;
  version = 0x100;
  ComForProbe com;
  Held<IDirectDraw> directDraw;
  if (HRESULT hr = (create ? create : &CreateThroughCom)(&directDraw.pointer); FAILED(hr)) return hr;
  // An object made through CoCreateInstance must be initialised before use; null selects the
  // active display driver.
  if (HRESULT hr = directDraw.pointer->Initialize(nullptr); FAILED(hr)) return hr;
  {
    Held<IDirectDraw2> second;
    if (FAILED(directDraw.pointer->QueryInterface(IID_IDirectDraw2, second.Out()))) return S_OK;
  }
  version = 0x200;
  if (!DirectInputPresent()) return S_OK;
  version = 0x300;
  // DirectDraw wants a cooperative level before it creates a surface.
  if (HRESULT hr = directDraw.pointer->SetCooperativeLevel(nullptr, DDSCL_NORMAL); FAILED(hr)) return hr;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  Held<IDirectDrawSurface> primary;
  if (HRESULT hr = directDraw.pointer->CreateSurface(&desc, &primary.pointer, nullptr); FAILED(hr)) return hr;
  {
    Held<IDirectDrawSurface3> third;
    if (FAILED(primary.pointer->QueryInterface(IID_IDirectDrawSurface3, third.Out()))) return S_OK;
  }
  version = 0x500;
  {
    Held<IDirectDrawSurface4> fourth;
    if (FAILED(primary.pointer->QueryInterface(IID_IDirectDrawSurface4, fourth.Out()))) return S_OK;
  }
  version = 0x600;
  return S_OK;
}

}  // namespace

HRESULT ProbeDirectXVersion(bool windows_nt4, DWORD& version, DirectDrawByClass create) {
  version = 0;
  if (windows_nt4) {
    // Windows NT 4 has DirectDraw 2 built in; only DirectInput says whether 3 was installed.
    version = DirectInputPresent() ? 0x300 : 0x200;
    return S_OK;
  }
  return ProbeDirectDraw(version, create);
}

HRESULT GetDirectXVersion(DWORD& version, DWORD& platform) {
  static std::mutex lock;
  static bool known = false;
  static DWORD knownVersion = 0;
  static DWORD knownPlatform = VER_PLATFORM_WIN32_WINDOWS;
  // A failure is kept like a success, so later calls return the same HRESULT without probing
  // again.
  static HRESULT knownResult = S_OK;
  std::lock_guard guard(lock);
  if (!known) {
    OSVERSIONINFOA system{};
    system.dwOSVersionInfoSize = sizeof system;
    const bool windowsNT = GetVersionExA(&system) && system.dwPlatformId == VER_PLATFORM_WIN32_NT;
    knownPlatform = windowsNT ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32_WINDOWS;
    knownResult = ProbeDirectXVersion(windowsNT && system.dwMajorVersion < 5, knownVersion);
    known = true;
  }
  platform = knownPlatform;
  version = knownVersion;
  return knownResult;
}

}  // namespace norv::foundation
