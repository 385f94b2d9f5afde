// The Win32 module calls over the module table.
#include <atomic>
#include <cstring>

#include "module/module_table.h"
#include "win/errors.h"
#include "win/module.h"

using namespace norv::platform::modules;

HMODULE LoadLibraryA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return load_module(name, __builtin_return_address(0));
}

BOOL FreeLibrary(HMODULE module) { return free_module(module) ? TRUE : FALSE; }

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  // Exports are looked up by name only; an ordinal (a value below 0x10000) finds nothing.
  if (!name || reinterpret_cast<UINT_PTR>(name) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (!module_loader_handle(module) && !module_windows_path(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  FARPROC proc = module_export(module, name);
  if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
  return proc;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR file_name, DWORD size) {
  auto path = module_windows_path(module);
  if (!path) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!file_name || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // A short buffer gets the truncated name, terminated, and the call reports its size.
  if (path->size() + 1 > size) {
    std::memcpy(file_name, path->data(), size - 1);
    file_name[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(file_name, path->c_str(), path->size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path->size());
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) return program_module();
  HMODULE module = find_loaded_module(name);
  if (!module) SetLastError(ERROR_MOD_NOT_FOUND);
  return module;
}

BOOL DisableThreadLibraryCalls(HMODULE /*module*/) { return TRUE; }

namespace {
std::atomic<UINT> error_mode{0};
}  // namespace

UINT SetErrorMode(UINT mode) { return error_mode.exchange(mode); }
UINT GetErrorMode() { return error_mode.load(); }
