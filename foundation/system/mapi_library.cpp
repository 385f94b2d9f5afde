/*
 * Decides from the system's settings whether a Simple MAPI client is named, and only then loads
 * MAPI32.DLL and looks up its entries by name. The name table follows the order of the Entry
 * values, which index the same slots.
 */
#include "foundation/mapi_library.h"

#include <string>

#include "win/module.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/sysinfo.h"

namespace norv::foundation {
namespace {

constexpr const char* kEntryNames[MapiLibrary::kEntryCount] = {
    "MAPILogon",    "MAPILogoff",   "MAPISendMail",   "MAPISendDocuments", "MAPIFindNext", "MAPIReadMail",
    "MAPISaveMail", "MAPIDeleteMail", "MAPIFreeBuffer", "MAPIAddress",     "MAPIDetails",  "MAPIResolveName"};

}  // namespace

MapiLibrary::~MapiLibrary() {
  if (library_ != nullptr) FreeLibrary(library_);
}

bool MapiLibrary::IsInstalled() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  if (info.dwMajorVersion < 3 || (info.dwMajorVersion == 3 && info.dwMinorVersion <= 51))
    return GetProfileIntA("Mail", "MAPI", 0) != 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  char value[8] = {};
  DWORD size = sizeof value - 1, type = 0;
  // The stored size usually counts the terminator, so c_str() cuts the text there: "1" with size 2
  // still equals "1".
  const bool set = RegQueryValueExA(key, "MAPI", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) == ERROR_SUCCESS &&
                   type == REG_SZ && std::string(value, size).c_str() == std::string("1");
  RegCloseKey(key);
  return set;
}

bool MapiLibrary::Load() {
  if (!IsInstalled()) return false;
  // A repeated Load keeps the handle it has, so the destructor's one FreeLibrary balances one
  // LoadLibraryA.
  if (library_ == nullptr) {
    const UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    library_ = LoadLibraryA("MAPI32.DLL");
    SetErrorMode(previous);
  }
  if (library_ == nullptr) return false;
  for (std::size_t i = 0; i < kEntryCount; ++i) {
    entries_[i] = GetProcAddress(library_, kEntryNames[i]);
    if (entries_[i] == nullptr) return false;
  }
  return true;
}

}  // namespace norv::foundation
