// The current folder, full paths, the temporary and Windows folders, volumes and drives.
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "kernel/files/path_map.h"
#include "kernel/files/special_folders.h"
#include "win/file.h"
#include "win/timing.h"

namespace norv::platform {
namespace {

// Answers Windows calls about folders, drives and volumes from the Linux host. Names coming in are
// mapped to host paths, and host paths going out are turned back into Windows text and written by
// copy_to_buffer. The current folder is the process's own, set with chdir and read back with
// current_path, so no copy of it is kept here; a null root in the drive and volume calls falls
// back to it. Sizes come from statvfs and the file system's type from statfs.
constexpr DWORD kBytesPerSector = 512;

// The host path of `root` or of its nearest existing folder above, for the volume's numbers.
std::optional<std::filesystem::path> volume_path(LPCSTR root, DWORD* error) {
  auto host = to_host_path(root ? root : ".", error);
  if (!host) return std::nullopt;
  std::filesystem::path probe = *host;
  struct stat info {};
  // Climbs until something exists: for "/data/new/sub" with only "/data" present, the volume of
  // "/data" answers. The root is its own parent, which ends the loop with an error instead of
  // running forever.
  while (stat(probe.c_str(), &info) != 0) {
    if (!probe.has_parent_path() || probe.parent_path() == probe) {
      *error = ERROR_PATH_NOT_FOUND;
      return std::nullopt;
    }
    probe = probe.parent_path();
  }
  return probe;
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* file_part) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD error = ERROR_SUCCESS;
  auto full = full_windows_path(name, &error);
  if (!full) {
    SetLastError(error);
    return 0;
  }
  DWORD length = copy_to_buffer(*full, buffer, size);
  // file_part points into the caller's buffer, so it is set only when the text fitted.
  // "C:\Shows\a.shw" gives "a.shw"; a path ending in a backslash has no file part and gives null.
  if (file_part && buffer && length < size) {
    char* last = std::strrchr(buffer, '\\');
    *file_part = last && last[1] ? last + 1 : nullptr;
  }
  return length;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  std::error_code failure;
  // The error_code form reports a current folder that has been deleted as a failure instead of
  // throwing through a C interface.
  auto here = std::filesystem::current_path(failure);
  if (failure) {
    SetLastError(win32_error_from_errno(failure.value()));
    return 0;
  }
  return copy_to_buffer(to_windows_path(here), buffer, size);
}

BOOL SetCurrentDirectoryA(LPCSTR name) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  auto host = to_host_path(name, &error);
  if (!host) {
    SetLastError(error);
    return FALSE;
  }
  // Changes the folder for the whole process, all threads included, and so the meaning of every
  // relative path.
  if (chdir(host->c_str()) != 0) {
    SetLastError(errno == ENOTDIR ? ERROR_DIRECTORY : win32_error_from_errno(errno, *host));
    return FALSE;
  }
  return TRUE;
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  return copy_to_buffer(to_windows_path(special_folder(SpecialFolder::temp)) + "\\", buffer, size);
}

// With a nonzero unique it only builds the name and creates nothing; with 0 it searches for a free
// name and leaves an empty file there to hold it. Either way buffer must have room for MAX_PATH
// bytes, as no size is passed.
UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR buffer) {
  if (folder == nullptr || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string base = folder;
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  std::string start = prefix ? std::string(prefix).substr(0, 3) : std::string();
  // Only the low 16 bits go into the name, at most four hex digits: folder "C:\TEMP", prefix
  // "abcdef" and number 0x1A2B give "C:\TEMP\abc1A2B.TMP".
  auto name_for = [&](UINT number) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%X", number & 0xFFFF);
    return base + start + digits + ".TMP";
  };
  DWORD error = ERROR_SUCCESS;
  HostStatus known;
  auto host_folder = to_host_path(base, &error, &known);
  struct stat info {};
  if (!host_folder || !host_status(*host_folder, known, true, info) || !S_ISDIR(info.st_mode)) {
    // Keeps the mapping's own error when the path could not be mapped; a missing folder, or a file
    // in its place, gives ERROR_DIRECTORY.
    SetLastError(host_folder ? ERROR_DIRECTORY : error);
    return 0;
  }
  if (unique != 0) {
    std::string name = name_for(unique);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return unique & 0xFFFF;
  }
  // Try numbers from the tick count on until one names a file that can be created.
  UINT first = (GetTickCount() & 0xFFFF) | 1;
  for (UINT step = 0; step < 0x10000; ++step) {
    // Runs through 1 to 0x10000, and the next line turns the last into 1. Zero is left out because
    // a return of 0 means failure. Starting at 0xFFFF, the following step gives 0x10000 and so 1.
    UINT number = ((first + step - 1) & 0xFFFF) + 1;
    if (number > 0xFFFF) number = 1;
    std::string name = name_for(number);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    // CREATE_NEW tests for the name and makes the file in one step, so two programs searching at
    // once cannot both get the same name.
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      std::memcpy(buffer, name.c_str(), name.size() + 1);
      SetLastError(ERROR_SUCCESS);
      return number;
    }
    // Only a taken name is worth another number. Any other failure, such as a folder without write
    // permission, would repeat for each one, so it ends the search with CreateFileA's error still
    // set.
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  return copy_to_buffer(to_windows_path(special_folder(SpecialFolder::windows)), buffer, size);
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  return copy_to_buffer(to_windows_path(special_folder(SpecialFolder::system)), buffer, size);
}

BOOL GetDiskFreeSpaceExA(LPCSTR root, ULARGE_INTEGER* free_to_caller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* free_total) {
  DWORD error = ERROR_SUCCESS;
  auto path = volume_path(root, &error);
  struct statvfs volume {};
  if (!path || statvfs(path->c_str(), &volume) != 0) {
    SetLastError(path ? win32_error_from_errno(errno) : error);
    return FALSE;
  }
  // statvfs counts blocks in f_frsize units; f_bsize stands in where a file system leaves that at
  // 0.
  std::uint64_t unit = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
  // f_bavail leaves out the blocks reserved for the superuser, while f_bfree below includes them,
  // so the caller's share can be smaller than the total free space.
  if (free_to_caller) free_to_caller->QuadPart = std::uint64_t(volume.f_bavail) * unit;
  if (total) total->QuadPart = std::uint64_t(volume.f_blocks) * unit;
  if (free_total) free_total->QuadPart = std::uint64_t(volume.f_bfree) * unit;
  return TRUE;
}

BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectors_per_cluster, LPDWORD bytes_per_sector,
                       LPDWORD free_clusters, LPDWORD total_clusters) {
  DWORD error = ERROR_SUCCESS;
  auto path = volume_path(root, &error);
  struct statvfs volume {};
  if (!path || statvfs(path->c_str(), &volume) != 0) {
    SetLastError(path ? win32_error_from_errno(errno) : error);
    return FALSE;
  }
  // A cluster is the volume's block (the unit O_DIRECT reads need), in 512-byte sectors.
  std::uint64_t cluster = std::max<std::uint64_t>(volume.f_bsize, kBytesPerSector);
  // Rounds down to whole sectors, so that sectors times bytes gives the cluster exactly. The
  // minimum of one sector above keeps the divisor below from being 0.
  cluster -= cluster % kBytesPerSector;
  std::uint64_t unit = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
  // Converts from the volume's units to clusters: 1000 blocks of 1024 bytes are 250 clusters of
  // 4096. Counts too large for a DWORD stop at 0xFFFFFFFF instead of wrapping.
  auto clusters = [&](std::uint64_t blocks) {
    return DWORD(std::min<std::uint64_t>(blocks * unit / cluster, 0xFFFFFFFFull));
  };
  if (sectors_per_cluster) *sectors_per_cluster = DWORD(cluster / kBytesPerSector);
  if (bytes_per_sector) *bytes_per_sector = kBytesPerSector;
  if (free_clusters) *free_clusters = clusters(volume.f_bavail);
  if (total_clusters) *total_clusters = clusters(volume.f_blocks);
  return TRUE;
}

UINT GetDriveTypeA(LPCSTR root) {
  char letter = 0;
  if (root == nullptr) {
    char here[MAX_PATH];
    if (GetCurrentDirectoryA(MAX_PATH, here) == 0) return DRIVE_UNKNOWN;
    letter = here[0];
  } else if (std::strlen(root) >= 2 && root[1] == ':') {
    letter = root[0];
  } else {
    return DRIVE_NO_ROOT_DIR;
  }
  // What kind of drive a mapped letter stands for is a setting, so install media can be tried as
  // a CD-ROM.
  return drive_root(letter) ? drive_kind(letter) : DRIVE_NO_ROOT_DIR;
}

DWORD GetLogicalDrives() {
  DWORD mask = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (drive_root(letter)) mask |= DWORD(1) << (letter - 'A');
  // Bit 0 stands for A, so with only C and D mapped the mask is 4 + 8 = 12.
  return mask;
}

BOOL GetVolumeInformationA(LPCSTR root, LPSTR volume_name, DWORD volume_name_size, LPDWORD serial_number,
                           LPDWORD max_component_length, LPDWORD file_system_flags, LPSTR file_system_name,
                           DWORD file_system_name_size) {
  char here[MAX_PATH];
  if (root == nullptr) {
    if (GetCurrentDirectoryA(MAX_PATH, here) == 0) return FALSE;
    // Cuts the current folder down to its root, "C:\Shows" to "C:\", which is the only form
    // accepted below.
    here[3] = '\0';
    root = here;
  }
  std::string_view text = root;
  // Exactly a letter, a colon and a separator: "C:" and "C:\Shows" are refused as invalid names,
  // while a well-formed root with no mapping fails later as a path not found.
  bool drive_root_text = text.size() == 3 && text[1] == ':' && (text[2] == '\\' || text[2] == '/');
  auto folder = drive_root_text ? drive_root(text[0]) : std::nullopt;
  if (!drive_root_text) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  struct statfs volume {};
  if (!folder || statfs(folder->c_str(), &volume) != 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // Drive C has an empty label; another drive is labelled with the last part of its host folder,
  // so one mapped to "/media/SETUP" is called "SETUP".
  std::string label = std::toupper(static_cast<unsigned char>(text[0])) == 'C' ? std::string() : folder->filename().string();
  const char* type = "FAT";
  switch (static_cast<unsigned long>(volume.f_type)) {
    case 0xEF53: type = "ext2/ext3"; break;
    case 0x01021994: type = "tmpfs"; break;
    case 0x9123683E: type = "btrfs"; break;
    case 0x58465342: type = "xfs"; break;
    case 0x794C7630: type = "overlay"; break;
    case 0x4D44: type = "FAT"; break;
    case 0x5346544E: type = "NTFS"; break;
    case 0x9660: type = "CDFS"; break;
    default: break;
  }
  // A returned length that reaches the buffer's size means the label and its closing zero did not
  // fit.
  if (volume_name && copy_to_buffer(label, volume_name, volume_name_size) >= volume_name_size) {
    SetLastError(ERROR_BAD_LENGTH);
    return FALSE;
  }
  if (file_system_name && copy_to_buffer(type, file_system_name, file_system_name_size) >= file_system_name_size) {
    SetLastError(ERROR_BAD_LENGTH);
    return FALSE;
  }
  if (serial_number) {
    // The fields of f_fsid are not open to portable code, so its bytes are copied out, and the
    // assertion stops the build where the sizes differ. The second word is multiplied before the
    // XOR, so two equal words do not cancel to 0.
    int words[2];
    static_assert(sizeof words == sizeof volume.f_fsid);
    std::memcpy(words, &volume.f_fsid, sizeof words);
    *serial_number = DWORD(words[0]) ^ DWORD(words[1]) * 0x9E3779B1u;
  }
  if (max_component_length) *max_component_length = 255;
  if (file_system_flags) *file_system_flags = FS_CASE_IS_PRESERVED | FS_UNICODE_STORED_ON_DISK;
  return TRUE;
}
