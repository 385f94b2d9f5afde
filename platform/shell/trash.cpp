#include "shell/trash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <system_error>

#include "kernel/files/path_map.h"
#include "kernel/files/special_folders.h"
#include "kernel/files/stored_attributes.h"
#include "win/errors.h"

namespace norv::platform {
namespace {

namespace fs = std::filesystem;

// The path as the info file's Path key wants it: bytes outside the unreserved set and "/"
// written as %XX.
std::string escape_path(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                 c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string deletion_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// Claims a name in the trash by creating its info file exclusively, so two deletes of items
// with the same name never take the same slot. Returns the claimed name, or empty.
std::string claim_name(const fs::path& info_folder, const std::string& base, const std::string& contents,
                       DWORD* error) {
  for (int attempt = 1; attempt < 10000; ++attempt) {
    std::string name = attempt == 1 ? base : base + "." + std::to_string(attempt);
    fs::path info = info_folder / (name + ".trashinfo");
    int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      *error = win32_error_from_errno(errno, info);
      return {};
    }
    bool written = write(fd, contents.data(), contents.size()) == ssize_t(contents.size());
    close(fd);
    if (!written) {
      unlink(info.c_str());
      *error = ERROR_DISK_FULL;
      return {};
    }
    return name;
  }
  *error = ERROR_FILE_EXISTS;
  return {};
}

}  // namespace

fs::path trash_folder() { return xdg_data_home() / "Trash"; }

DWORD move_to_trash(const fs::path& item) {
  fs::path files = trash_folder() / "files";
  fs::path info = trash_folder() / "info";
  std::error_code failed;
  fs::create_directories(files, failed);
  fs::create_directories(info, failed);
  if (failed) return win32_error_from_errno(failed.value(), files);
  std::string contents = "[Trash Info]\nPath=" + escape_path(item.lexically_normal().string()) +
                         "\nDeletionDate=" + deletion_date() + "\n";
  DWORD error = ERROR_SUCCESS;
  std::string name = claim_name(info, item.filename().string(), contents, &error);
  if (name.empty()) return error;
  fs::path target = files / name;
  if (std::rename(item.c_str(), target.c_str()) != 0) {
    int cause = errno;
    if (cause == EXDEV) {
      // Another file system: copy into the trash, then remove the original.
      fs::copy(item, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, failed);
      if (!failed) fs::remove_all(item, failed);
      if (!failed) {
        attributes_removed(item);
        return ERROR_SUCCESS;
      }
      fs::remove_all(target, failed);
      cause = EIO;
    }
    fs::remove(info / (name + ".trashinfo"), failed);
    return win32_error_from_errno(cause, item);
  }
  attributes_removed(item);
  return ERROR_SUCCESS;
}

}  // namespace norv::platform
