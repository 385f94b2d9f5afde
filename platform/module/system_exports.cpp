// The calls programs look up at run time in the system's own modules (a call that older
// systems lack is asked for by name before it is used).
#include "norv/builtin_modules.h"
#include "win/file.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/user.h"

namespace {

const norv::builtin::Exports kernel32_exports(
    "KERNEL32", {{"GetDiskFreeSpaceExA", reinterpret_cast<FARPROC>(&GetDiskFreeSpaceExA)},
                 {"GetDiskFreeSpaceA", reinterpret_cast<FARPROC>(&GetDiskFreeSpaceA)},
                 {"GetVolumeInformationA", reinterpret_cast<FARPROC>(&GetVolumeInformationA)},
                 {"GetDriveTypeA", reinterpret_cast<FARPROC>(&GetDriveTypeA)},
                 {"GetLogicalDrives", reinterpret_cast<FARPROC>(&GetLogicalDrives)},
                 {"SetErrorMode", reinterpret_cast<FARPROC>(&SetErrorMode)},
                 {"LoadLibraryA", reinterpret_cast<FARPROC>(&LoadLibraryA)},
                 {"GetProcAddress", reinterpret_cast<FARPROC>(&GetProcAddress)},
                 {"FreeLibrary", reinterpret_cast<FARPROC>(&FreeLibrary)}});

const norv::builtin::Exports user32_exports(
    "USER32", {{"ShowWindowAsync", reinterpret_cast<FARPROC>(&ShowWindowAsync)},
               {"ShowWindow", reinterpret_cast<FARPROC>(&ShowWindow)}});

const norv::builtin::Exports gdi32_exports("GDI32",
                                           {{"GetDeviceCaps", reinterpret_cast<FARPROC>(&GetDeviceCaps)}});

}  // namespace
