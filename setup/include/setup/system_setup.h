// The installer's steps on the system itself: which system runs, whether the user may install,
// the registration of copied servers, and the capture driver's set-up (its information file's
// sections, the Windows NT driver service and the video-driver entries) with its removal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win/types.h"

namespace setup {

bool IsWindowsNT();
// Windows 95 itself (version 4.0), not 98.
bool IsWindows95();
// Windows NT 4.0 from Service Pack 3 on, or any later Windows NT; false on other systems.
bool NtServicePackOk();
// S_OK when the process token holds the local Administrators group, E_FAIL when it does not,
// the token calls' failures as HRESULTs.
HRESULT IsAdministrator();
// CPUID function 1, EDX bit 23.
bool HasMmx();

// Loads the server, calls its DllRegisterServer (DllUnregisterServer) and unloads it: the call's
// result, or an HRESULT of the last error when the library or the entry point is missing.
HRESULT RegisterServer(const std::string& path);
HRESULT UnregisterServer(const std::string& path);

// What a step shows on line 5 of the installer's status strip; a null text hides the line.
using StatusLine = std::function<void(const char* text)>;

// Registers every file named by a value of HKLM "Software\Norv\SharedDlls" but the maker's own
// helper libraries.
void RegisterMakerSharedDlls();
// Registers the register list's servers, writing each result into "regerror.txt" in the current
// folder; of the graphics library's two builds the one that does not fit the processor is
// deleted instead.
void RegisterList(const std::vector<std::string>& paths, const StatusLine& status);

inline constexpr char kNtDriverService[] = "SYSTEM\\CurrentControlSet\\Services\\FtxTHP";
inline constexpr char kNtDriverDescriptions[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\drivers.desc";
inline constexpr char kNtDrivers32[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";
inline constexpr char kNtUserDrivers[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Userinstallable.drivers";
inline constexpr char kNtVideoDriver[] = "FtxVNT.drv";
inline constexpr char kVideoDriver16Key[] =
    "System\\CurrentControlSet\\control\\MediaResources\\newdrivers\\msvideo\\ftxv16.drv";

// The capture driver's set-up for the capture software installed in `folder`, from "Data.inf"
// in the current folder. True when the machine must restart for it (the 16-bit driver entered).
bool SetUpDriver(const std::string& folder);
// The driver entries alone; false when they cannot be made (NT: every MSVIDEO slot taken).
bool RegisterNtDriver();
bool Register16BitDriver();
// Deletes what the driver set-up entered: the driver service, the video-driver descriptions and
// slots that name the driver, and the 16-bit driver's key.
void RemoveDriverEntries();

// The DirectX version found as the SDK's probe finds it (0x600 for DirectX 6).
DWORD DirectXVersion();
// Runs a program of the medium and waits for it, at most `timeout_ms` (INFINITE: to its end).
using RunProgram = std::function<bool(const std::string& program, const std::string& arguments, DWORD timeout_ms)>;
// The DirectX step after an install: outside Windows NT, the medium's DirectX packages in
// <medium folder>\..\Extra; then `finished`. Runs on the caller's thread.
void RunDirectXStep(const std::string& medium_folder, const RunProgram& run, const StatusLine& status,
                    const std::function<void()>& finished);

}  // namespace setup
