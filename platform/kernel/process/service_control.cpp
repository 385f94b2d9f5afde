// OpenSCManagerA, OpenServiceA, ControlService (interrogate) and CloseServiceHandle over the
// service keys of the registry.
#include <cstring>
#include <memory>
#include <string>

#include "win/errors.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/service.h"

// The object behind both kinds of service handle: manager is true for one from OpenSCManagerA, and
// name is filled only by OpenServiceA. The flag lets each call refuse a handle of the wrong kind.
// The caller owns the object until CloseServiceHandle.
struct SC_HANDLE__ {
  bool manager = false;
  std::string name;
};

namespace {

constexpr const char* kServices = "System\\CurrentControlSet\\Services\\";

// The service's "Start" value, or -1 when the key or value is missing.
long StartType(const std::string& name) {
  HKEY key = nullptr;
  // A key that cannot be opened gives -2, while a missing or non-DWORD value gives -1.
  // OpenServiceA refuses only -2, so a service without a usable Start value can still be opened.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kServices + name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return -2;
  DWORD start = 0, type = 0, size = sizeof start;
  const LSTATUS status = RegQueryValueExA(key, "Start", nullptr, &type, reinterpret_cast<BYTE*>(&start), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_DWORD) return -1;
  return static_cast<long>(start);
}

}  // namespace

SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD /*access*/) {
  if ((machine != nullptr && *machine != '\0') || (database != nullptr && *database != '\0')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto handle = std::make_unique<SC_HANDLE__>();
  handle->manager = true;
  return handle.release();
}

SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD /*access*/) {
  if (manager == nullptr || !manager->manager || name == nullptr || *name == '\0') {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (StartType(name) == -2) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  auto handle = std::make_unique<SC_HANDLE__>();
  handle->name = name;
  return handle.release();
}

BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status) {
  if (service == nullptr || service->manager || status == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (control != SERVICE_CONTROL_INTERROGATE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::memset(status, 0, sizeof *status);
  status->dwServiceType = SERVICE_KERNEL_DRIVER;
  const long start = StartType(service->name);
  // The state is inferred from the registry alone: 0, 1 or 2 counts as running, while 3, 4 or a
  // negative result counts as stopped. The stopped case fails but still leaves the status filled
  // in.
  if (start < 0 || start > 2) {
    status->dwCurrentState = SERVICE_STOPPED;
    SetLastError(ERROR_SERVICE_NOT_ACTIVE);
    return FALSE;
  }
  status->dwCurrentState = SERVICE_RUNNING;
  return TRUE;
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Takes back the ownership that release() gave away in the open calls, so the object is deleted
  // on return and the handle must not be used again.
  std::unique_ptr<SC_HANDLE__> closed(handle);
  return TRUE;
}
