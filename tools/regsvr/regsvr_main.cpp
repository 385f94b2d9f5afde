// regsvr32: registers (or with /u unregisters) in-process servers by calling their
// DllRegisterServer (DllUnregisterServer).
//
//   regsvr32 [/u] [/s] LIBRARY...
//
// LIBRARY is a Windows path ("C:\..." or with "\"), a host path (with "/": it names that host
// file whatever drive the current folder is on, a relative one taken from the folder regsvr32
// was started in), or a name looked for as LoadLibraryA looks. /s keeps quiet on success; a
// failure is always reported on the standard error. Exit status: 0 done,
// 1 wrong arguments, 2 COM could not start, 3 the library did not load, 4 it lacks the entry
// point, 5 the entry point failed.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "win/com.h"
#include "win/module.h"

namespace {

enum Exit { kDone = 0, kUsage = 1, kComFailed = 2, kLoadFailed = 3, kNoEntryPoint = 4, kEntryPointFailed = 5 };

bool is_switch(const std::string& arg, char letter) {
  return arg.size() == 2 && (arg[0] == '/' || arg[0] == '-') && (arg[1] == letter || arg[1] == letter - 'a' + 'A');
}

// Host path text is turned into a Windows path naming the same file: read as a Windows path it
// would start at the root of the current drive, which need not be the host's root.
std::string LibraryPath(const std::string& argument) {
  const bool has_drive = argument.size() >= 2 && argument[1] == ':';
  const bool host = argument.find('/') != std::string::npos && argument.find('\\') == std::string::npos && !has_drive;
  if (!host) return argument;
  // Drive C: is the host's root.
  std::string text = "C:" + std::filesystem::absolute(argument).lexically_normal().string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

int run(const std::string& argument, bool unregister, bool silent) {
  const std::string library = LibraryPath(argument);
  const char* entry_name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  HMODULE module = LoadLibraryA(library.c_str());
  if (!module) {
    std::fprintf(stderr, "regsvr32: LoadLibrary(\"%s\") failed: error %u\n", argument.c_str(), GetLastError());
    return kLoadFailed;
  }
  auto entry = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module, entry_name));
  if (!entry) {
    std::fprintf(stderr, "regsvr32: %s has no %s\n", argument.c_str(), entry_name);
    FreeLibrary(module);
    return kNoEntryPoint;
  }
  HRESULT hr = entry();
  FreeLibrary(module);
  if (FAILED(hr)) {
    std::fprintf(stderr, "regsvr32: %s in %s failed: 0x%08X\n", entry_name, argument.c_str(), static_cast<unsigned>(hr));
    return kEntryPointFailed;
  }
  if (!silent) std::printf("%s in %s succeeded.\n", entry_name, argument.c_str());
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false, silent = false;
  std::vector<std::string> libraries;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (is_switch(arg, 'u')) unregister = true;
    else if (is_switch(arg, 's')) silent = true;
    else libraries.push_back(arg);
  }
  if (libraries.empty()) {
    std::fprintf(stderr, "usage: regsvr32 [/u] [/s] LIBRARY...\n");
    return kUsage;
  }
  if (FAILED(CoInitialize(nullptr))) {
    std::fprintf(stderr, "regsvr32: COM could not be initialised\n");
    return kComFailed;
  }
  int status = kDone;
  for (const auto& library : libraries) {
    status = run(library, unregister, silent);
    if (status != kDone) break;
  }
  CoUninitialize();
  return status;
}
