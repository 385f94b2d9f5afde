// Finding a device's driver (a service's module, or one a test stands in) and the calls on a
// device handle.
#include <cctype>
#include <map>
#include <mutex>
#include <string>

#include "kernel/devices/device_object.h"
#include "norv/device_driver_test.h"
#include "parport/parport_backend.h"
#include "parport/port_handle.h"
#include "win/com.h"
#include "win/module.h"
#include "win/registry.h"

namespace norv::driver {
namespace {

constexpr char kServicesKey[] = "System\\CurrentControlSet\\Services\\";

std::string upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// `lock` guards both maps, whose keys are in upper case so that lookups ignore case. `for_testing`
// is keyed by service name, `loaded` by module path.
struct Drivers {
  std::mutex lock;
  std::map<std::string, Driver*> for_testing;
  // Modules stay loaded once a device of theirs was opened: their drivers outlive the handles.
  std::map<std::string, Driver*> loaded;
};

Drivers& drivers() {
  static Drivers* const the_drivers = new Drivers;
  return *the_drivers;
}

// The module the service's key names, or empty.
std::string image_path(const std::string& service) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kServicesKey + service).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return {};
  char path[MAX_PATH] = {};
  // One byte less than the zeroed buffer, so the path stays terminated even if the stored value is
  // not.
  DWORD size = sizeof path - 1, type = 0;
  const LSTATUS status = RegQueryValueExA(key, "ImagePath", nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  return path;
}

// A driver set by serve_for_testing wins before the registry is read. Otherwise the service's
// module path is the key, so two services naming one module share its driver. Null covers each way
// of failing, and open_device reports it as ERROR_FILE_NOT_FOUND. The lock is held throughout,
// which keeps two threads from loading the same module twice.
Driver* find_driver(const std::string& service) {
  Drivers& all = drivers();
  std::lock_guard guard(all.lock);
  const std::string name = upper(service);
  if (auto found = all.for_testing.find(name); found != all.for_testing.end()) return found->second;
  const std::string path = image_path(service);
  if (path.empty()) return nullptr;
  if (auto found = all.loaded.find(upper(path)); found != all.loaded.end()) return found->second;
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return nullptr;
  const auto get_class_object = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
  void* driver = nullptr;
  // The module is asked for its driver object directly, with one id as both class and interface. A
  // failure or a null result unloads it again and leaves nothing in `loaded`, so the next open
  // starts afresh.
  if (!get_class_object || FAILED(get_class_object(CLSID_NorvDeviceDriver, CLSID_NorvDeviceDriver, &driver)) || !driver) {
    FreeLibrary(module);
    return nullptr;
  }
  all.loaded[upper(path)] = static_cast<Driver*>(driver);
  return static_cast<Driver*>(driver);
}

}  // namespace

// 0 stands for a port number that is not known.
WORD printer_port_base(int number) {
  const parport::PortInfo* port = parport::port_numbered(number);
  return port ? port->base : 0;
}

// Registers a driver under a service name, or removes it when `driver` is null. The table keeps
// only the pointer, so the driver must live as long as it is registered.
void serve_for_testing(const std::string& name, Driver* driver) {
  Drivers& all = drivers();
  std::lock_guard guard(all.lock);
  if (driver) {
    all.for_testing[upper(name)] = driver;
  } else {
    all.for_testing.erase(upper(name));
  }
}

HANDLE open_device(const std::string& service, int unit, DWORD flags) {
  Driver* driver = find_driver(service);
  if (!driver) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::unique_ptr<Device> device;
  // A driver may report success and still give no device; that counts as not found.
  if (const DWORD error = driver->open(unit, device); error != ERROR_SUCCESS || !device) {
    SetLastError(error != ERROR_SUCCESS ? error : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Clears whatever error the lookup of the driver left behind.
  SetLastError(ERROR_SUCCESS);
  // The overlapped mode is fixed here for the life of the handle and decides whether control
  // demands an OVERLAPPED.
  return platform::handle_insert(std::make_shared<DeviceObject>(std::move(device), (flags & FILE_FLAG_OVERLAPPED) != 0));
}

}  // namespace norv::driver

using norv::driver::DeviceObject;

// Without a returned request the call is over, or pending on an overlapped handle, and control has
// set result and error. Otherwise this thread waits for the driver.
BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID input, DWORD input_size, LPVOID output, DWORD output_size,
                     LPDWORD returned, LPOVERLAPPED overlapped) {
  auto object = norv::platform::handle_get<DeviceObject>(device);
  if (!object) return FALSE;
  BOOL result = FALSE;
  auto waiting = object->control(code, input, input_size, output, output_size, returned, overlapped, result);
  if (!waiting) return result;
  // A handle without FILE_FLAG_OVERLAPPED waits for its request, without holding the handle, so
  // that closing it from another thread ends the wait.
  object.reset();
  waiting->wait();
  // The result is read from the request itself, which `waiting` keeps alive even if the device
  // object is gone by now.
  if (returned) *returned = waiting->transferred();
  SetLastError(waiting->error());
  return waiting->error() == ERROR_SUCCESS;
}

// Device handles are handled here; other handles go on to the parallel port code.
BOOL CancelIo(HANDLE file) {
  if (auto object = std::dynamic_pointer_cast<DeviceObject>(norv::platform::handle_lookup(file))) return object->cancel_io();
  return norv::parport::cancel_port_io(file);
}

namespace norv::driver {

// Returns false for a handle of another kind, leaving `result` and `transferred` untouched so that
// the caller can handle it otherwise.
bool device_overlapped_result(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait, BOOL& result) {
  auto object = std::dynamic_pointer_cast<DeviceObject>(norv::platform::handle_lookup(file));
  if (!object) return false;
  result = FALSE;
  if (transferred) *transferred = 0;
  if (!overlapped) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return true;
  }
  // No entry in the table means the request is not pending, and its result is read from the
  // OVERLAPPED straight away.
  if (auto waiting = object->pending(overlapped)) {
    if (!wait) {
      SetLastError(ERROR_IO_INCOMPLETE);
      return true;
    }
    object.reset();
    waiting->wait();
  }
  // finish fills both fields before it signals the request, so they are final once the wait
  // returns. The error is passed on as the last error, and any value but ERROR_SUCCESS makes the
  // answer FALSE.
  if (transferred) *transferred = DWORD(overlapped->InternalHigh);
  const DWORD error = DWORD(overlapped->Internal);
  SetLastError(error);
  result = error == ERROR_SUCCESS;
  return true;
}

}  // namespace norv::driver
