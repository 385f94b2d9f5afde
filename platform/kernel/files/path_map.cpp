#include "kernel/files/path_map.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "norv/settings.h"
#include "win/errors.h"
#include "win/file.h"

namespace norv::platform {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool valid_name_character(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u < 32) return false;
  switch (c) {
    case '<': case '>': case ':': case '"': case '|': case '?': case '*':
      return false;
    default:
      return true;
  }
}

bool exists_no_follow(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The real name of `component` in `folder` when only its case differs; the smallest such name
// when several differ only in case, so the choice never depends on directory order.
std::optional<std::string> match_ignoring_case(const std::string& folder, std::string_view component) {
  DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
  if (directory == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = readdir(directory)) {
    std::string_view name = entry->d_name;
    if (!equal_ignoring_case(name, component)) continue;
    if (!best || name < *best) best = std::string(name);
  }
  closedir(directory);
  return best;
}

std::string current_windows_folder() {
  std::error_code ignored;
  auto here = std::filesystem::current_path(ignored);
  return to_windows_path(here.empty() ? std::filesystem::path("/") : here);
}

}  // namespace

std::optional<std::filesystem::path> drive_root(char drive_letter) {
  char letter = upper(drive_letter);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  std::string folder = settings::get(std::string("DRIVE_") + letter);
  if (letter == 'C' && folder.empty()) return std::filesystem::path("/");
  if (folder.empty()) return std::nullopt;
  return std::filesystem::path(folder).lexically_normal();
}

UINT drive_kind(char drive_letter) {
  const char letter = upper(drive_letter);
  std::string kind = settings::get(std::string("DRIVE_TYPE_") + letter, "fixed");
  for (char& c : kind) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (kind == "fixed") return DRIVE_FIXED;
  if (kind == "cdrom") return DRIVE_CDROM;
  if (kind == "removable") return DRIVE_REMOVABLE;
  if (kind == "remote") return DRIVE_REMOTE;
  return DRIVE_UNKNOWN;
}

bool on_read_only_drive(std::string_view windows_path) {
  DWORD error = ERROR_SUCCESS;
  const auto full = full_windows_path(windows_path, &error);
  return full && drive_kind((*full)[0]) == DRIVE_CDROM;
}

std::string to_windows_path(const std::filesystem::path& host_path) {
  std::error_code ignored;
  auto absolute = std::filesystem::absolute(host_path, ignored).lexically_normal().string();
  if (absolute.empty()) absolute = "/";
  char best_drive = 'C';
  std::size_t best_length = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    auto root = drive_root(letter);
    if (!root) continue;
    std::string text = root->string();
    if (text == "/") continue;  // C: at the host's root is the fallback below
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    bool inside = absolute == text || (absolute.compare(0, text.size(), text) == 0 &&
                                       absolute.size() > text.size() && absolute[text.size()] == '/');
    if (inside && text.size() > best_length) {
      best_drive = letter;
      best_length = text.size();
    }
  }
  std::string rest = absolute.substr(best_length);
  std::string result = {best_drive, ':', '\\'};
  for (char c : rest) {
    if (c == '/') {
      if (result.back() != '\\') result += '\\';
    } else {
      result += c;
    }
  }
  if (result.size() > 3 && result.back() == '\\') result.pop_back();
  return result;
}

std::optional<std::string> full_windows_path(std::string_view path, DWORD* error) {
  auto fail = [&](DWORD code) -> std::optional<std::string> {
    if (error) *error = code;
    return std::nullopt;
  };
  if (path.empty()) return fail(ERROR_PATH_NOT_FOUND);
  if (path.size() >= MAX_PATH) return fail(ERROR_FILENAME_EXCED_RANGE);
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) return fail(ERROR_BAD_NETPATH);

  std::string base;  // "X:" plus the folders to start from, or empty
  std::string_view rest = path;
  std::string current = current_windows_folder();
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    char letter = upper(rest[0]);
    rest.remove_prefix(2);
    if (!rest.empty() && is_separator(rest[0]))
      base = std::string{letter, ':'};
    else
      base = upper(current[0]) == letter ? current : std::string{letter, ':'};  // "D:name"
  } else if (!rest.empty() && is_separator(rest[0])) {
    base = current.substr(0, 2);
  } else {
    base = current;
  }

  std::vector<std::string> components;
  auto push_components = [&](std::string_view text, bool validate) -> bool {
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = start;
      while (end < text.size() && !is_separator(text[end])) ++end;
      std::string_view component = text.substr(start, end - start);
      if (component == "..") {
        if (!components.empty()) components.pop_back();
      } else if (!component.empty() && component != ".") {
        if (validate)
          for (char c : component)
            if (!valid_name_character(c)) return false;
        components.emplace_back(component);
      }
      start = end + 1;
    }
    return true;
  };
  push_components(std::string_view(base).substr(2), false);
  if (!push_components(rest, true)) return fail(ERROR_INVALID_NAME);

  std::string result = base.substr(0, 2) + "\\";
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) result += '\\';
    result += components[i];
  }
  // A trailing separator on the input stays (GetFullPathNameA keeps it).
  if (components.size() > 0 && is_separator(path.back())) result += '\\';
  if (result.size() >= MAX_PATH) return fail(ERROR_FILENAME_EXCED_RANGE);
  if (error) *error = ERROR_SUCCESS;
  return result;
}

std::optional<std::filesystem::path> to_host_path(std::string_view windows_path, DWORD* error) {
  DWORD code = ERROR_SUCCESS;
  auto full = full_windows_path(windows_path, &code);
  if (!full) {
    if (error) *error = code;
    return std::nullopt;
  }
  auto root = drive_root((*full)[0]);
  if (!root) {
    if (error) *error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  std::string host = root->string();
  std::string_view rest = std::string_view(*full).substr(3);
  bool resolving = true;
  while (!rest.empty()) {
    std::size_t end = rest.find('\\');
    std::string_view component = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (component.empty()) continue;
    std::string folder = host;
    if (host.back() != '/') host += '/';
    std::string candidate = host + std::string(component);
    if (resolving && !exists_no_follow(candidate)) {
      if (auto real = match_ignoring_case(folder, component)) {
        candidate = host + *real;
      } else {
        resolving = false;  // the rest names things that do not exist yet
      }
    }
    host = std::move(candidate);
  }
  if (error) *error = ERROR_SUCCESS;
  return std::filesystem::path(host);
}

DWORD win32_error_from_errno(int error, const std::filesystem::path& host_path) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: {
      if (host_path.empty()) return ERROR_FILE_NOT_FOUND;
      struct stat info {};
      auto parent = host_path.parent_path();
      bool folder_there = parent.empty() || (stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
      return folder_there ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EIO: return ERROR_IO_DEVICE;
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace norv::platform
