/*
 * Creates or deletes the subkey that holds one translator's row in the format list. Its path is
 * built from the class id for both directions, so unregistering finds what registering made. When
 * registering, the texts go in first and the numbers last, and the key is closed on each way out
 * once it is open.
 */
#include "pixvert/core/format_base/format_registration.h"

#include <cstring>
#include <string>

#include "pixvert/core/utility/resource_library.h"
#include "win/registry.h"

namespace pixvert {
namespace {

LSTATUS set_text(HKEY key, const char* name, const char* text) {
  // REG_SZ data includes its terminating NUL, so "BMP" is stored as 4 bytes.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1));
}

void set_number(HKEY key, const char* name, std::int32_t value) {
  const DWORD number = static_cast<DWORD>(value);
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

}  // namespace

HRESULT RegisterFormat(BOOL registering, const CLSID* clsid, const FormatRegistration* registration) {
  if (clsid == nullptr || registration == nullptr) return E_INVALIDARG;
  const std::string path = std::string(kFormatListKey) + "\\" + norv::guid_to_string(*clsid);
  if (!registering) {
    const LSTATUS status = RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
    // A subkey that is already gone counts as deleted, so unregistering twice still gives S_OK.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
  }

  HKEY key = nullptr;
  // Opens the subkey if it exists already, so registering again overwrites values in place, and a
  // text that is null this time leaves the earlier value standing.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return E_FAIL;
  if ((registration->extensions != nullptr &&
       set_text(key, "Ext", registration->extensions) != ERROR_SUCCESS) ||
      (registration->longText != nullptr &&
       set_text(key, "Default Long Text", registration->longText) != ERROR_SUCCESS)) {
    RegCloseKey(key);
    return E_FAIL;
  }
  if (registration->stringId != -1) {
    // A missing resource library or string is no error: the default text stands.
    ResourceLibrary library;
    if (library.Load(kResourceLibraryName)) {
      const char* text = library.LoadText(registration->stringId);
      if (text != nullptr && set_text(key, "Int Long Text", text) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return E_FAIL;
      }
    }
  }
  // The shift by one turns the default of -1, no resource string, into 0; string 100 is stored as
  // 101.
  set_number(key, "ID", registration->stringId + 1);
  set_number(key, "Loads", registration->loads);
  set_number(key, "Saves", registration->saves);
  set_number(key, "Movie", registration->movie);
  set_number(key, "UseBruteForce", registration->useBruteForce);
  set_number(key, "Cache", registration->cache);
  set_number(key, "Priority", registration->priority);
  RegCloseKey(key);
  return S_OK;
}

}  // namespace pixvert
