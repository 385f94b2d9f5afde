// A stand-in look object for the picon cache's tests, until the bin browser's own look object
// exists: a "look file" here is a bare bitmap file, served whole as its "_picon.bmp" stream.
#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "norv/dll_main.h"
#include "rvx/ibin_look.h"
#include "win/file.h"
#include "win/kernel.h"
#include "zxr/server_frame.h"

namespace {

// Open reads a whole file into memory, and Read then hands it out from one position, which
// OpenStream sets back to the start. That position belongs to the object, so one stream can be
// read at a time. References start at zero: the first successful QueryInterface takes the first
// one, and the Release that brings the count back to zero deletes the object.
class FakeLook final : public IBinLook {
 public:
  FakeLook() { ++zxr::ServerObjectCount; }
  ~FakeLook() { --zxr::ServerObjectCount; }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IUnknown && iid != IID_IBinLook) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IBinLook*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // The new count is kept in a local because the members are gone once the object deletes
    // itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Open(LONG, const char* path) override {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return E_FAIL;
    // Cleared after the file has opened, so a failed Open keeps the earlier bytes.
    bytes_.clear();
    char block[4096];
    DWORD read = 0;
    while (ReadFile(file, block, sizeof block, &read, nullptr) && read > 0) bytes_.insert(bytes_.end(), block, block + read);
    CloseHandle(file);
    return S_OK;
  }
  HRESULT SelectSize(const char*) override { return S_OK; }
  // The stream handed out is the object itself with no reference added, so CloseStream has nothing
  // to free.
  HRESULT OpenStream(BinLookStream* stream, LONG, const char* name) override {
    if (std::string(name) != "_picon.bmp") return E_FAIL;
    at_ = 0;
    *stream = this;
    return S_OK;
  }
  HRESULT Read(BinLookStream, void* buffer, DWORD* count) override {
    // For a 5,000-byte file read 4,096 at a time, the calls give 4,096, then 904, then 0; the end
    // is S_OK with a count of 0.
    const std::size_t n = std::min<std::size_t>(*count, bytes_.size() - at_);
    std::copy(bytes_.begin() + std::ptrdiff_t(at_), bytes_.begin() + std::ptrdiff_t(at_ + n), static_cast<char*>(buffer));
    at_ += n;
    *count = DWORD(n);
    return S_OK;
  }
  HRESULT CloseStream(BinLookStream) override { return S_OK; }
  HRESULT Close() override {
    bytes_.clear();
    return S_OK;
  }

 private:
  std::atomic<ULONG> references_{0};
  std::vector<char> bytes_;
  std::size_t at_ = 0;
};

// Gives null when memory runs out, rather than throwing.
IUnknown* make_look() { return new (std::nothrow) FakeLook(); }

HRESULT create_look(REFIID iid, void** out) { return zxr::CreateThenQuery(&make_look, iid, out); }

const zxr::ClassEntry kClasses[] = {{&CLSID_BinLook, &create_look}};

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
