#include "object/registration.h"

#include <array>
#include <cstdio>
#include <string>

#include "help/help_server.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/module.h"
#include "win/nls.h"
#include "win/registry.h"

namespace help {

namespace {

constexpr const char* kDescription = "COHelpServer2 Component";
constexpr DWORD kPathBytes = 260;

std::string ClassKeyName() {
  std::array<OLECHAR, 128> wide{};
  StringFromGUID2(CLSID_HelpServer, wide.data(), static_cast<int>(wide.size()));
  std::array<char, 129> text{};
  WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
  return text.data();
}

// Makes the key and, unless `value` is null, sets its unnamed value (terminator included).
// Failures are not checked: registration writes what it can.
void WriteKey(const std::string& name, const char* value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  if (value != nullptr) {
    const std::string text = value;
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
  }
  RegCloseKey(key);
}

std::string SubKey(const std::string& key, const char* sub) { return key + "\\" + sub; }

}  // namespace

HRESULT RegisterHelpServer(HINSTANCE library) {
  std::array<char, kPathBytes> path{};
  const DWORD length = GetModuleFileNameA(library, path.data(), kPathBytes);
  // A path that does not fit would be registered cut short and could never load.
  if (length == 0 || length >= kPathBytes) return E_FAIL;
  const std::string clsid = ClassKeyName();
  const std::string classKey = "CLSID\\" + clsid;

  WriteKey(kProgId, kDescription);
  WriteKey(SubKey(kProgId, "CLSID"), clsid.c_str());
  WriteKey(kVersionIndependentProgId, kDescription);
  WriteKey(SubKey(kVersionIndependentProgId, "CurVer"), kProgId);
  WriteKey(SubKey(kVersionIndependentProgId, "CLSID"), clsid.c_str());
  WriteKey(classKey, kDescription);
  WriteKey(SubKey(classKey, "ProgID"), kProgId);
  WriteKey(SubKey(classKey, "VersionIndependentProgID"), kVersionIndependentProgId);
  WriteKey(SubKey(classKey, "NotInsertable"), nullptr);
  WriteKey(SubKey(classKey, "InprocServer32"), path.data());
  return S_OK;
}

HRESULT UnregisterHelpServer() {
  const std::string classKey = "CLSID\\" + ClassKeyName();
  // Children before their parents; results are not checked, so a missing key does not stop
  // the rest.
  for (const std::string& name :
       {SubKey(kVersionIndependentProgId, "CurVer"), SubKey(kVersionIndependentProgId, "CLSID"),
        std::string(kVersionIndependentProgId), SubKey(kProgId, "CLSID"), std::string(kProgId),
        SubKey(classKey, "ProgID"), SubKey(classKey, "VersionIndependentProgID"), SubKey(classKey, "NotInsertable"),
        SubKey(classKey, "InprocServer32"), classKey}) {
    RegDeleteKeyA(HKEY_CLASSES_ROOT, name.c_str());
  }
  return S_OK;
}

}  // namespace help
