// The frame's self-registration: one InprocServer32 key per class under HKEY_CLASSES_ROOT.
// Failures are -1 whatever the registry's own error was.
#include <cstring>

#include "win/module.h"
#include "win/registry.h"
#include "zxr/server_frame.h"

namespace zxr {

namespace {

// Closes a key on every path out of a routine.
class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  // For one open per object: a second key written through this pointer would replace the first
  // without closing it.
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

LSTATUS set_string(HKEY key, const char* name, const std::string& value) {
  // The size of a REG_SZ value includes the closing zero, so "both" is stored as 5 bytes.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1));
}

}  // namespace

// Creates the missing keys on the way down, or opens them if they exist, so registering again just
// overwrites the values.
LONG RegisterInprocServer(REFCLSID clsid, const char* path) {
  const std::string name = ConcatString(ConcatString("CLSID\\", GuidToString(clsid)), "\\InprocServer32");
  OpenKey key;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE, nullptr, key.out(), nullptr) != ERROR_SUCCESS) {
    return -1;
  }
  // A null name means the key's default value, where COM looks for the path of the server.
  if (set_string(key.get(), nullptr, path) != ERROR_SUCCESS) return -1;
  if (set_string(key.get(), "threadingModel", "both") != ERROR_SUCCESS) return -1;
  return 0;
}

// Works from the inside out, because RegDeleteKeyA refuses a key that still has subkeys. A class
// that is not registered gives -1.
LONG UnregisterInprocServer(REFCLSID clsid) {
  const std::string guid = GuidToString(clsid);
  {
    // The inner block closes this key before the key itself is deleted below; with a handle still
    // open, the deletion would not be complete until that handle closed.
    OpenKey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ConcatString("CLSID\\", guid).c_str(), 0, KEY_ALL_ACCESS, key.out()) !=
        ERROR_SUCCESS) {
      return -1;
    }
    if (RegDeleteKeyA(key.get(), "InprocServer32") != ERROR_SUCCESS) return -1;
  }
  OpenKey classes;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_ALL_ACCESS, classes.out()) != ERROR_SUCCESS) return -1;
  if (RegDeleteKeyA(classes.get(), guid.c_str()) != ERROR_SUCCESS) return -1;
  return 0;
}

// Stops at the first class that fails; classes registered before it stay registered.
HRESULT FrameRegisterServer(std::span<const ClassEntry> classes) {
  char path[256];
  const DWORD length = GetModuleFileNameA(FrameModule, path, sizeof path);
  // A path that does not fit is refused rather than registered cut short.
  if (length == 0 || length >= sizeof path) return -1;
  for (const ClassEntry& entry : classes) {
    const LONG result = RegisterInprocServer(*entry.clsid, path);
    if (result != 0) return result;
  }
  return 0;
}

// Also stops at the first failure, so one class that is not registered leaves those after it in
// the table untouched.
HRESULT FrameUnregisterServer(std::span<const ClassEntry> classes) {
  for (const ClassEntry& entry : classes) {
    const LONG result = UnregisterInprocServer(*entry.clsid);
    if (result != 0) return result;
  }
  return 0;
}

}  // namespace zxr
