// Windows path text to host paths and back. Windows paths are kept as text everywhere (they are
// stored in shows, logs and the registry); only the kernel turns them into host paths at the
// point of a system call.
//
// Drive C: is the host's root "/"; further drives come from settings (NORV_DRIVE_D=/media/cd
// makes D: that folder). NORV_DRIVE_C moves C: into a folder too (for drivers that give a test
// its own C:); host paths outside every drive's folder are then still written as C:. "\" and "/" both separate. A relative path starts at the current
// folder, a path starting with a separator at the current drive's root. Where the exact name
// is missing, each component is matched case-insensitively against its folder's entries.
// A full path of 260 characters or more is refused with ERROR_FILENAME_EXCED_RANGE, never cut.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "win/types.h"

namespace norv::platform {

// What mapping a path learnt of the file it names, so that the caller need not ask again: that
// it exists (with its own status, a link not followed), that it does not, or nothing.
struct HostStatus {
  enum class Kind { unknown, exists, missing };
  Kind kind = Kind::unknown;
  struct stat info {};  // when missing and its folder is there: the folder's status
  bool folder_exists = false;  // a missing name's folder is there (its own status said so)
};

// The host path for a Windows path ("C:\Shows\a.shw", "\Shows\a.shw", "Shows/a.shw", or a
// host path). Returns nullopt and sets *error (a Win32 code) when the path cannot be mapped.
std::optional<std::filesystem::path> to_host_path(std::string_view windows_path, DWORD* error,
                                                  HostStatus* status = nullptr);

// As to_host_path, for a name about to be made (a file moved or saved there): in a folder whose
// names are kept (one this process makes many files in), a name that is missing in every case
// is known so from the kept names and the folder's status, without a status read of its own.
// A name that is there is mapped as to_host_path maps it.
std::optional<std::filesystem::path> to_host_path_for_new_name(std::string_view windows_path, DWORD* error,
                                                               HostStatus* status);

// The status of `host` (lstat, or with `follow` stat), answered from what mapping its path
// learnt when that is the same answer. False with errno set when there is none.
bool host_status(const std::filesystem::path& host, const HostStatus& known, bool follow, struct stat& info);

// The absolute Windows form ("X:\a\b") of a Windows path, with "." and ".." resolved as text,
// without touching the disk (GetFullPathNameA). ERROR_FILENAME_EXCED_RANGE when too long,
// ERROR_INVALID_NAME for characters no name may hold, ERROR_BAD_NETPATH for network paths.
std::optional<std::string> full_windows_path(std::string_view windows_path, DWORD* error);

// The Windows form of a host path: under a configured drive's folder that drive, else C:.
std::string to_windows_path(const std::filesystem::path& host_path);

// The host folder that stands for a drive letter ('C' is "/"), or nullopt when unmapped.
std::optional<std::filesystem::path> drive_root(char drive_letter);

// The kind of drive a mapped letter is, from NORV_DRIVE_TYPE_<letter> ("fixed", "cdrom",
// "removable", "remote"; unset: DRIVE_FIXED; another word: DRIVE_UNKNOWN).
UINT drive_kind(char drive_letter);

// Whether the Windows path lies on a CD-ROM drive, where nothing can be written.
bool on_read_only_drive(std::string_view windows_path);

// A Win32 error code for an errno value from a call on `host_path` (ENOENT tells a missing file
// from a missing folder).
DWORD win32_error_from_errno(int error, const std::filesystem::path& host_path = {});

// The same, answered from what mapping the path learnt where that tells a missing file from a
// missing folder without asking again.
DWORD win32_error_from_errno(int error, const std::filesystem::path& host_path, const HostStatus& known);

}  // namespace norv::platform
