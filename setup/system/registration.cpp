/*
 * Registers self-registering COM libraries by loading each one and calling its exported entry
 * point. RegisterList works through the paths it is given, drops the graphics library build that
 * does not suit the processor and reports the other results in regerror.txt.
 * RegisterMakerSharedDlls registers the libraries named in the registry, without a report. In
 * both, a failure code from one library does not stop the rest.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "norv/owned_handle.h"
#include "setup/install_paths.h"
#include "setup/system_setup.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/module.h"
#include "win/registry.h"

namespace setup {
namespace {

constexpr char kSharedDllsKey[] = "Software\\Norv\\SharedDlls";
constexpr char kRegisteringText[] = "Now registering Fotrix system dlls...";

HRESULT CallEntryPoint(const std::string& path, const char* entry_name) {
  HMODULE module = LoadLibraryA(HostFileName(path).c_str());
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  auto entry = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module, entry_name));
  if (!entry) {
    // Saved first, because FreeLibrary may change the last error.
    const DWORD error = GetLastError();
    FreeLibrary(module);
    return HRESULT_FROM_WIN32(error);
  }
  const HRESULT result = entry();
  FreeLibrary(module);
  return result;
}

// The maker's helper libraries, which register themselves.
bool IsMakerHelper(const std::string& name) {
  for (const char* helper : {"Vardo98", "Kestx98", "Vardex98"})
    if (name.find(helper) != std::string::npos) return true;
  return false;
}

// "regerror.txt" in the current folder, written line by line; failing to write it stops nothing.
class RegistrationReport {
 public:
  RegistrationReport()
      : file_(CreateFileA("regerror.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr)) {}
  RegistrationReport(const RegistrationReport&) = delete;
  RegistrationReport& operator=(const RegistrationReport&) = delete;
  void Line(const std::string& path, HRESULT result) {
    if (!file_.valid()) return;
    // Eight hex digits and the zero fit; E_FAIL gives "hr == 80004005".
    char code[16];
    std::snprintf(code, sizeof code, "%x", static_cast<unsigned>(result));
    const std::string line = "dll " + path + ": hr == " + code + "\n";
    DWORD written = 0;
    WriteFile(file_.get(), line.data(), DWORD(line.size()), &written, nullptr);
  }

 private:
  norv::OwnedHandle file_;
};

// Whether `path` names the graphics library's build `windows_name`, by that name or by the name
// the file has on this system.
bool NamesBuild(const std::string& path, const char* windows_name) {
  const std::string upper = Upper(path);
  // The first test does not fold windows_name, so it must be given in capitals.
  return upper.find(windows_name) != std::string::npos || upper.find(Upper(HostFileName(windows_name))) != std::string::npos;
}

}  // namespace

HRESULT RegisterServer(const std::string& path) { return CallEntryPoint(path, "DllRegisterServer"); }
HRESULT UnregisterServer(const std::string& path) { return CallEntryPoint(path, "DllUnregisterServer"); }

void RegisterMakerSharedDlls() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  // The names are collected and the key closed before anything is registered, so a library that
  // changes this key cannot upset the numbering.
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    char name[MAX_PATH] = {};
    // Set again on each turn: the call takes the buffer size and returns the name's length without
    // its zero.
    DWORD chars = sizeof name;
    if (RegEnumValueA(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, chars);
  }
  RegCloseKey(key);
  for (const std::string& name : names)
    if (!IsMakerHelper(name)) RegisterServer(name);
}

void RegisterList(const std::vector<std::string>& paths, const StatusLine& status) {
  if (status) status(kRegisteringText);
  const bool mmx = HasMmx();
  RegistrationReport report;
  for (const std::string& path : paths) {
    // With MMX the ZXR.DLL build is the other one, without it ZXR_MMX.DLL. Neither name contains
    // the other, so the two tests do not overlap. A build so marked is deleted and gets no report
    // line.
    const bool other_build = NamesBuild(path, "ZXR_MMX.DLL") ? !mmx : NamesBuild(path, "ZXR.DLL") ? mmx : false;
    if (other_build) {
      DeleteFileA(path.c_str());
      continue;
    }
    const HRESULT result = RegisterServer(path);
    report.Line(path, result);
  }
  if (status) status(nullptr);
}

}  // namespace setup
