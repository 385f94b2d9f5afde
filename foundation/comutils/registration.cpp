// Writing and removing HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 for the module's classes.
#include "foundation/comutils.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

constexpr REGSAM kAccess = KEY_READ | KEY_WRITE;

// Keeps the low 16 bits under the Win32 facility: ERROR_ACCESS_DENIED (5) becomes 0x80070005.
HRESULT hresult_from_status(LONG status) {
  return status == ERROR_SUCCESS ? S_OK
                                 : static_cast<HRESULT>((static_cast<DWORD>(status) & 0xFFFF) | 0x80070000u);
}

HRESULT last_error_result() { return HRESULT_FROM_WIN32(GetLastError()); }

// A module's full path into a 260-character buffer. A path that does not fit is an error,
// never registered cut short.
HRESULT module_path(HMODULE module, char (&path)[MAX_PATH]) {
  // Clears an error left by an earlier call, so a zero length is not blamed on it.
  SetLastError(ERROR_SUCCESS);
  DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  if (length == 0) return last_error_result();
  // A path cut short returns the full buffer size, 260; the longest that fits is 259 characters
  // and the null.
  if (length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  return S_OK;
}

// Closes the keys it holds, innermost first.
class KeyChain {
 public:
  KeyChain() = default;
  KeyChain(const KeyChain&) = delete;
  KeyChain& operator=(const KeyChain&) = delete;
  ~KeyChain() {
    for (int i = count_ - 1; i >= 0; --i) RegCloseKey(keys_[i]);
  }
  LONG create(HKEY parent, LPCSTR name) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG status = RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, kAccess, nullptr, &key,
                                  &disposition);
    // Only a key that was really opened is stored, so after a failure last() is still the parent
    // and nothing invalid gets closed.
    if (status == ERROR_SUCCESS) keys_[count_++] = key;
    return status;
  }
  LONG open(HKEY parent, LPCSTR name) {
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(parent, name, 0, kAccess, &key);
    if (status == ERROR_SUCCESS) keys_[count_++] = key;
    return status;
  }
  // Needs at least one key held; with none it would read before the array.
  HKEY last() const { return keys_[count_ - 1]; }

 private:
  // Three slots are just enough for the deepest chain, CLSID, the class and its server key. A
  // deeper chain needs a larger array, as create and open do not check.
  HKEY keys_[3] = {};
  int count_ = 0;
};

// The size includes the terminating null, as REG_SZ data requires.
LONG set_text(HKEY key, LPCSTR name, const char* text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::char_traits<char>::length(text) + 1));
}

}  // namespace

// Each class gets its key first and its own callback after. The first failure ends the pass, and
// classes done before it stay registered.
HRESULT ComUtilsRegisterClasses() {
  char path[MAX_PATH];
  if (HRESULT hr = module_path(ComUtilsGetModuleInstance(), path); FAILED(hr)) return hr;
  HRESULT hr = S_OK;
  for (ComUtilsClassEntry* entry = ComUtilsGetFirstClass(); entry; entry = entry->GetNext()) {
    hr = ComUtilsRegisterInprocServer(path, entry->GetClsid(), 2);
    if (FAILED(hr)) return hr;
    if (auto callback = entry->GetRegisterCallback()) {
      hr = callback(TRUE, entry->GetClsid());
      if (FAILED(hr)) return hr;
    }
  }
  return hr;
}

// Also stops at the first failure, and a class whose key is missing is one, so a second run in a
// row returns an error if the module has classes.
HRESULT ComUtilsUnregisterClasses() {
  for (ComUtilsClassEntry* entry = ComUtilsGetFirstClass(); entry; entry = entry->GetNext()) {
    HRESULT hr = ComUtilsUnregisterInprocServer(entry->GetClsid());
    if (FAILED(hr)) return hr;
    if (auto callback = entry->GetRegisterCallback()) {
      hr = callback(FALSE, entry->GetClsid());
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

// Loads the module so that the loader gives its full path, which is what gets registered even when
// `module_file` is a bare name. The module is freed whether or not the writing worked.
HRESULT ComUtilsRegisterInprocServer(LPCSTR module_file, const CLSID* clsid, int threading_model) {
  HMODULE module = LoadLibraryA(module_file);
  if (!module) return last_error_result();
  char path[MAX_PATH];
  HRESULT hr = module_path(module, path);
  if (SUCCEEDED(hr)) hr = ComUtilsWriteServerKey(path, "InprocServer32", clsid, threading_model);
  FreeLibrary(module);
  return hr;
}

// Creates or reuses the keys from the outside in, then writes the values. There is no rollback:
// what was written before a failure stays.
HRESULT ComUtilsWriteServerKey(LPCSTR path, LPCSTR server_key, const CLSID* clsid, int threading_model) {
  KeyChain keys;
  if (LONG status = keys.create(HKEY_CLASSES_ROOT, "CLSID"); status != ERROR_SUCCESS) return hresult_from_status(status);
  std::string clsid_text = norv::guid_to_string(*clsid);
  if (LONG status = keys.create(keys.last(), clsid_text.c_str()); status != ERROR_SUCCESS)
    return hresult_from_status(status);
  if (LONG status = keys.create(keys.last(), server_key); status != ERROR_SUCCESS) return hresult_from_status(status);
  // The null name writes the key's default value, where COM looks for the server's path.
  if (LONG status = set_text(keys.last(), nullptr, path); status != ERROR_SUCCESS) return hresult_from_status(status);
  switch (threading_model) {
    // Writes no ThreadingModel, and one that is already there is left as it is.
    case 0: return S_OK;
    case 1: return hresult_from_status(set_text(keys.last(), "ThreadingModel", "Apartment"));
    case 2: return hresult_from_status(set_text(keys.last(), "ThreadingModel", "Both"));
    default: return hresult_from_status(ERROR_INVALID_PARAMETER);
  }
}

HRESULT ComUtilsDeleteServerKey(LPCSTR server_key, const CLSID* clsid) {
  KeyChain keys;
  if (LONG status = keys.open(HKEY_CLASSES_ROOT, "CLSID"); status != ERROR_SUCCESS) return hresult_from_status(status);
  // Kept apart because last() moves on with the next open, and the class key has to be deleted
  // through its parent.
  HKEY clsid_root = keys.last();
  std::string clsid_text = norv::guid_to_string(*clsid);
  if (LONG status = keys.open(clsid_root, clsid_text.c_str()); status != ERROR_SUCCESS)
    return hresult_from_status(status);
  HKEY class_key = keys.last();
  if (LONG status = RegDeleteKeyA(class_key, server_key); status != ERROR_SUCCESS) return hresult_from_status(status);
  // The class key goes too when nothing else is under it.
  char name[MAX_PATH];
  DWORD chars = sizeof name;
  // Index 0 asks for the first subkey, so only an empty class key answers with no more items.
  // Values do not count as subkeys, and with any other answer the key stays.
  if (RegEnumKeyExA(class_key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_NO_MORE_ITEMS) {
    if (LONG status = RegDeleteKeyA(clsid_root, clsid_text.c_str()); status != ERROR_SUCCESS)
      return hresult_from_status(status);
  }
  return S_OK;
}

HRESULT ComUtilsUnregisterInprocServer(const CLSID* clsid) { return ComUtilsDeleteServerKey("InprocServer32", clsid); }
