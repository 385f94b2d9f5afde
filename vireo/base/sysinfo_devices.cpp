// Device sections of the system-information report: the DirectDraw and DirectSound device
// lists, and the display and sound devices with their drivers as the registry describes them.
#include <cstring>
#include <memory>

#include "base/diagnostics.h"
#include "base/registry_helpers.h"
#include "base/sysinfo.h"
#include "vireo/vireo_codes.h"
#include "win/file.h"
#include "win/module.h"
#include "win/service.h"

namespace vireo {
namespace {

constexpr const char* kModule = "SysInfo";

// The DirectX enumerations pass a null GUID for the primary device; a GUID of zeros is taken the
// same way.
bool IsPrimary(const GUID* guid) {
  if (guid == nullptr) return true;
  static const GUID kZero{};
  return std::memcmp(guid, &kZero, sizeof kZero) == 0;
}

// DirectDrawEnumerateA calls this once for each device. Name and description are used just for
// additional drivers, and a null one is printed as empty text because %s must not receive a null
// pointer.
BOOL CALLBACK ListDirectDrawDevice(GUID* guid, LPSTR description, LPSTR name, LPVOID /*context*/) {
  if (IsPrimary(guid)) {
    Print("   DD_Primary = Primary DirectDraw Driver\n");
  } else {
    Print("\n[Additional Display Drivers:]\n");
    Print("   DD_DriverName       =%s\n", name != nullptr ? name : "");
    Print("   DD_DriverDescription=%s\n", description != nullptr ? description : "");
    Print("\n");
  }
  // TRUE asks for the next device; FALSE would end the list here.
  return TRUE;
}

// The DirectSound counterpart of ListDirectDrawDevice; its third argument is the driver's module
// name.
BOOL CALLBACK ListDirectSoundDevice(GUID* guid, LPCSTR description, LPCSTR module, LPVOID /*context*/) {
  if (IsPrimary(guid)) {
    Print("   DS_Primary = Primary DirectSound Driver\n");
  } else {
    Print("\n[Additional Sound Drivers:]\n");
    Print("   DS_DriverName       =%s\n", module != nullptr ? module : "");
    Print("   DS_DriverDescription=%s\n", description != nullptr ? description : "");
    Print("\n");
  }
  return TRUE;
}

// The library the enumeration comes from, loaded by name; nothing when it or the function is
// missing.
template <class Function>
Function LoadExport(const char* library, const char* name) {
  // The library stays loaded: the caller uses the returned pointer after this function ends, and
  // it would point at unmapped code if the library were freed here.
  HMODULE module = LoadLibraryA(library);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(GetProcAddress(module, name));
}

// Logs a registry text value as `label` followed by the value in double quotes; a missing value
// is skipped.
void LogValue(const char* label, const char* keyPath, const char* valueName) {
  std::string value;
  if (SUCCEEDED(RegGetString(HKEY_LOCAL_MACHINE, RegistryPath{keyPath}, valueName, value)))
    Print("%s\"%s\"\n", label, value.c_str());
}

// A missing key, a failed read and a value of another type all give the fallback, so the caller
// picks the number that stands for unknown.
DWORD DwordValue(const std::string& keyPath, const char* valueName, DWORD fallback) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return fallback;
  // size goes in as the room available, four bytes. Longer data then makes the query fail instead
  // of writing past value.
  DWORD value = 0, type = 0, size = sizeof value;
  const LSTATUS status = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_DWORD ? value : fallback;
}

// Lets unique_ptr close service handles on each way out. It skips the closer for a null handle, so
// a failed open needs no special case.
struct ServiceHandleCloser {
  void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<SC_HANDLE__, ServiceHandleCloser>;

// Interrogating a stopped service fails, so the success of the call is itself the answer and the
// returned status is not read. A service that cannot be opened counts as not running.
bool ServiceRuns(SC_HANDLE manager, const std::string& name) {
  ServiceHandle service(OpenServiceA(manager, name.c_str(), SERVICE_INTERROGATE));
  if (!service) return false;
  SERVICE_STATUS status{};
  return ControlService(service.get(), SERVICE_CONTROL_INTERROGATE, &status) != FALSE;
}

// A driver's image path as the version report reads it: relative paths start in the Windows
// folder.
std::string DriverImagePath(const std::string& imagePath) {
  // A drive letter or a leading backslash marks a path that is already complete. Otherwise, with
  // Windows in C:\WINNT, System32\DRIVERS\video.sys becomes C:\WINNT\System32\DRIVERS\video.sys.
  // The size test protects the look at the second character.
  if (imagePath.size() > 1 && (imagePath[1] == ':' || imagePath[0] == '\\')) return imagePath;
  char windows[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
  // When the buffer is too small the call returns the size it needs, which is not below MAX_PATH;
  // the folder is then left out and the path stays relative.
  std::string path(windows, length < MAX_PATH ? length : 0);
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + imagePath;
}

// Follows the registry from the service to its device and on to the driver's class key. Each key
// path is built from text read in the step before, so the first missing link ends the report and
// keeps what has been printed so far.
void LogVideoService(const std::string& services, const std::string& name, DWORD start) {
  const std::string serviceKey = services + "\\" + name;
  Print("\n[Display Device Information] ;(service = \"%s\", start type = %d):\n", name.c_str(),
        static_cast<int>(start));
  std::string imagePath;
  if (SUCCEEDED(RegGetString(HKEY_LOCAL_MACHINE, RegistryPath{serviceKey.c_str()}, "ImagePath", imagePath))) {
    Print("   Display_Driver_File         = \"%s\"\n", imagePath.c_str());
    // The result is dropped on purpose of continuing: a driver file whose version cannot be read
    // does not stop the device lines below.
    ReportFileVersion(DriverImagePath(imagePath), "DDI_");
  }
  std::string device;
  // The Enum subkey numbers the devices a service drives from 0, so a service with several has
  // just its first one logged.
  if (FAILED(RegGetString(HKEY_LOCAL_MACHINE, RegistryPath{serviceKey.c_str(), "Enum"}, "0", device))) return;
  const std::string deviceKey = "System\\CurrentControlSet\\Enum\\" + device;
  LogValue("   Display_Device_Description  = ", deviceKey.c_str(), "DeviceDesc");
  LogValue("   Display_Device_Manufacturer = ", deviceKey.c_str(), "Mfg");
  std::string driver;
  if (FAILED(RegGetString(HKEY_LOCAL_MACHINE, RegistryPath{deviceKey.c_str()}, "Driver", driver))) return;
  const std::string driverKey = "System\\CurrentControlSet\\Control\\Class\\" + driver;
  Print("\n[Display Driver Information:]\n");
  LogValue("   Display_Driver_Description  = ", driverKey.c_str(), "DriverDesc");
  LogValue("   Display_Driver_Provider     = ", driverKey.c_str(), "ProviderName");
}

// Walks the services key and logs the members of the Video group that are enabled and running. The
// service manager is opened once, before the walk, and serves each query.
HRESULT LogNtDisplayDevices() {
  const std::string services = "System\\CurrentControlSet\\Services";
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return Report(HRESULT_FROM_WIN32(GetLastError()), kModule, __LINE__);
  const HRESULT listed = RegEnumSubkeys(HKEY_LOCAL_MACHINE, RegistryPath{services.c_str()}, [&](const std::string& name, bool&) {
    std::string group;
    // A service need not belong to a group, so the result is not checked; the comparison with
    // "Video" decides.
    RegGetString(HKEY_LOCAL_MACHINE, RegistryPath{services.c_str(), name.c_str()}, "Group", group);
    if (group != "Video") return S_OK;
    // Start type 4 means disabled. It is also the fallback, so a service without a readable start
    // type is skipped in the same way, before it is opened.
    const DWORD start = DwordValue(services + "\\" + name, "Start", 4);
    if (start == 4 || !ServiceRuns(manager.get(), name)) return S_OK;
    LogVideoService(services, name, start);
    return S_OK;
  });
  // A system without a services key has no video service to list.
  if (listed == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return S_OK;
  return listed;
}

}  // namespace

// A null function stands for a library or export that could not be loaded, which is how LoadExport
// reports it. The heading is printed first, so the log shows which list failed.
HRESULT LogDirectDrawDevices(decltype(&DirectDrawEnumerateA) enumerate) {
  Print("[DirectDraw Devices:]\n");
  if (enumerate == nullptr) return Report(kTypeCantLoadLibrary, kModule, __LINE__);
  // The callback prints during this call, so devices found before a failure stand above the error
  // line.
  const HRESULT result = enumerate(ListDirectDrawDevice, nullptr);
  if (FAILED(result)) {
    Print("Error: = DirectDrawEnumerate()=0x%08x\n", static_cast<unsigned>(result));
    return Report(result, kModule, __LINE__);
  }
  return S_OK;
}

HRESULT LogDirectDrawDevices() {
  return LogDirectDrawDevices(LoadExport<decltype(&DirectDrawEnumerateA)>("DDRAW.DLL", "DirectDrawEnumerateA"));
}

// The two failures differ for the caller: a missing function returns the reported error, while a
// failed enumeration is logged and still gives S_OK.
HRESULT LogDirectSoundDevices(decltype(&DirectSoundEnumerateA) enumerate) {
  Print("[DirectSound Devices:]\n");
  if (enumerate == nullptr) return Report(kTypeCantLoadLibrary, kModule, __LINE__);
  const HRESULT result = enumerate(ListDirectSoundDevice, nullptr);
  if (FAILED(result)) {
    Print("Error: = DirectSoundEnumerate()=0x%08x\n", static_cast<unsigned>(result));
    Report(result, kModule, __LINE__);
  }
  // The sound device list is informative only.
  return S_OK;
}

HRESULT LogDirectSoundDevices() {
  return LogDirectSoundDevices(LoadExport<decltype(&DirectSoundEnumerateA)>("DSOUND.DLL", "DirectSoundEnumerateA"));
}

HRESULT LogDisplayDeviceInformation(bool isWindowsNT) {
  if (isWindowsNT) return LogNtDisplayDevices();
  // Windows 95/98 ask the engine's own virtual device driver, which is not part of this system.
  HANDLE driver = CreateFileA("\\\\.\\VIREO.VXD", 0, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (driver != INVALID_HANDLE_VALUE) CloseHandle(driver);
  return Report(VIREO_E_NO_VXD, kModule, __LINE__);
}

// Logs the active wave devices listed under MediaResources, as Windows 95/98 keep them; on Windows
// NT it succeeds without printing. The device and driver parts are independent, so an entry
// lacking one still gets the other.
HRESULT LogSoundDeviceInformation(bool isWindowsNT) {
  if (isWindowsNT) return S_OK;
  const std::string wave = "System\\CurrentControlSet\\Control\\MediaResources\\Wave";
  return RegEnumSubkeys(HKEY_LOCAL_MACHINE, RegistryPath{wave.c_str()}, [&](const std::string& name, bool&) {
    const std::string entry = wave + "\\" + name;
    std::string active;
    RegGetString(HKEY_LOCAL_MACHINE, RegistryPath{entry.c_str()}, "Active", active);
    // Active is read as text, so the comparison is with the character 1; an entry without the
    // value is skipped.
    if (active != "1") return S_OK;
    std::string device;
    if (SUCCEEDED(RegGetString(HKEY_LOCAL_MACHINE, RegistryPath{entry.c_str()}, "DeviceID", device))) {
      // DeviceID is relative to the Enum key, which Windows 95/98 keep directly under
      // HKEY_LOCAL_MACHINE, not under CurrentControlSet as in LogVideoService.
      const std::string deviceKey = "Enum\\" + device;
      Print("\n[Sound Device Information:]\n");
      LogValue("   Sound_Device_Description  = ", deviceKey.c_str(), "DeviceDesc");
      LogValue("   Sound_Device_Manufacturer = ", deviceKey.c_str(), "Mfg");
      LogValue("   Sound_Device_Revision     = ", deviceKey.c_str(), "HWRevision");
    }
    std::string software;
    // Unlike DeviceID, this value is used as a whole key path under HKEY_LOCAL_MACHINE, with
    // nothing put before it.
    if (SUCCEEDED(RegGetString(HKEY_LOCAL_MACHINE, RegistryPath{entry.c_str()}, "SOFTWAREKEY", software))) {
      Print("\n[Sound Driver Information:]\n");
      LogValue("   Sound_Driver_Description  = ", software.c_str(), "DriverDesc");
      LogValue("   Sound_Driver_Provider     = ", software.c_str(), "ProviderName");
      LogValue("   Sound_Driver_Date         = ", software.c_str(), "DriverDate");
      LogValue("   Sound_Driver_File         = ", software.c_str(), "Driver");
      // Read again because LogValue prints the value without handing it back, and the version
      // report needs the file name.
      std::string file;
      if (SUCCEEDED(RegGetString(HKEY_LOCAL_MACHINE, RegistryPath{software.c_str()}, "Driver", file)))
        ReportDriverFileVersion(file, true, "SDI_");
    }
    return S_OK;
  });
}

}  // namespace vireo
