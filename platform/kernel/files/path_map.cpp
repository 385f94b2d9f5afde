#include "kernel/files/path_map.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "kernel/files/folder_names.h"
#include "norv/settings.h"
#include "win/errors.h"
#include "win/file.h"

namespace norv::platform {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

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

std::string current_windows_folder() {
  std::error_code ignored;
  auto here = std::filesystem::current_path(ignored);
  return to_windows_path(here.empty() ? std::filesystem::path("/") : here);
}

bool only_drive_c();

// "X:" of the current folder. While C: is the only drive every host folder is on it, so a path
// rooted on the current drive is mapped without asking the host for the current folder.
std::string current_drive() { return only_drive_c() ? std::string("C:") : current_windows_folder().substr(0, 2); }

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

namespace {

// Whether no drive but C: reaches into the host's folders: a drive whose root is the host's root
// is never chosen for a host path (C: is).
bool only_drive_c() {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (letter == 'C') continue;
    const auto root = drive_root(letter);
    if (root && root->string() != "/") return false;
  }
  return true;
}

}  // namespace

std::string to_windows_path(const std::filesystem::path& host_path) {
  std::error_code ignored;
  auto absolute = std::filesystem::absolute(host_path, ignored).lexically_normal().string();
  if (absolute.empty()) absolute.push_back('/');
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
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    char letter = upper(rest[0]);
    rest.remove_prefix(2);
    if (!rest.empty() && is_separator(rest[0])) {
      base = std::string{letter, ':'};
    } else {
      const std::string current = current_windows_folder();
      base = upper(current[0]) == letter ? current : std::string{letter, ':'};  // "D:name"
    }
  } else if (!rest.empty() && is_separator(rest[0])) {
    base = current_drive();
  } else {
    base = current_windows_folder();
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

std::optional<std::filesystem::path> to_host_path(std::string_view windows_path, DWORD* error, HostStatus* status) {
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
  std::vector<std::string_view> components;
  for (std::string_view rest = std::string_view(*full).substr(3); !rest.empty();) {
    const std::size_t end = rest.find('\\');
    if (end != 0) components.push_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  // The exact spelling usually exists, or all of it but the last names: the deepest prefix that
  // exists as spelled is found from the end, and only the names after it are looked up without
  // case (each exact prefix has every shorter one existing as spelled too).
  auto joined = [&](std::size_t count) {
    std::string path = host;
    for (std::size_t i = 0; i < count; ++i) {
      if (path.back() != '/') path += '/';
      path += components[i];
    }
    return path;
  };
  const std::string whole = joined(components.size());
  std::size_t exact = components.size();
  struct stat deepest {};
  int whole_error = 0;  // why the whole path as spelled has no status
  while (exact > 0 && lstat((exact == components.size() ? whole : joined(exact)).c_str(), &deepest) != 0) {
    if (exact == components.size()) whole_error = errno;
    --exact;
  }
  // The deepest part's status serves the lookup in it, unless it is a link (or the root, never
  // asked for): its folder is then asked for by the lookup itself.
  const struct stat* deepest_folder = exact > 0 && S_ISDIR(deepest.st_mode) ? &deepest : nullptr;
  host = joined(exact);
  bool resolving = true;
  for (std::size_t i = exact; i < components.size(); ++i) {
    const std::string folder = host;
    if (host.back() != '/') host += '/';
    std::string spelled = host + std::string(components[i]);
    // Past the first missing name, a later one may exist as spelled inside a folder that was
    // matched without case.
    if (resolving && (i == exact || !exists_no_follow(spelled))) {
      const auto real = find_name_ignoring_case(folder, components[i], i == exact ? deepest_folder : nullptr);
      resolving = real.has_value();  // else the rest names things that do not exist yet
      host += real ? *real : std::string(components[i]);
    } else {
      host = std::move(spelled);
    }
  }
  if (status) {
    *status = HostStatus{};
    if (!components.empty() && exact == components.size()) {
      status->kind = HostStatus::Kind::exists;
      status->info = deepest;
    } else if (whole_error == ENOENT && host == whole) {
      // Nothing matched in another case either: the name as spelled is missing.
      status->kind = HostStatus::Kind::missing;
      status->folder_exists = exact + 1 == components.size() && exact > 0 && S_ISDIR(deepest.st_mode);
      if (status->folder_exists) status->info = deepest;
    }
  }
  if (error) *error = ERROR_SUCCESS;
  return std::filesystem::path(host);
}

std::optional<std::filesystem::path> to_host_path_for_new_name(std::string_view windows_path, DWORD* error,
                                                               HostStatus* status) {
  DWORD code = ERROR_SUCCESS;
  const auto full = full_windows_path(windows_path, &code);
  const auto root = full ? drive_root((*full)[0]) : std::nullopt;
  // "X:\folder\name": the name as spelled in its folder as spelled.
  const std::size_t last = full ? full->rfind('\\') : std::string::npos;
  if (root && last != std::string::npos && last > 2 && last + 1 < full->size()) {
    std::string folder = root->string();
    for (std::size_t at = 3; at < last;) {
      std::size_t end = full->find('\\', at);
      if (end > last) end = last;
      if (end > at) {
        if (folder.back() != '/') folder += '/';
        folder.append(*full, at, end - at);
      }
      at = end + 1;
    }
    const std::string_view name = std::string_view(*full).substr(last + 1);
    struct stat folder_info {};
    if (kept_folder_has_name(folder, name, folder_info) == false) {
      if (status) {
        *status = HostStatus{};
        status->kind = HostStatus::Kind::missing;
        status->info = folder_info;
        status->folder_exists = true;
      }
      if (error) *error = ERROR_SUCCESS;
      return std::filesystem::path(folder + "/" + std::string(name));
    }
  }
  // The full form maps as the path does, without asking for the current folder again.
  return to_host_path(full ? std::string_view(*full) : windows_path, error, status);
}

bool host_status(const std::filesystem::path& host, const HostStatus& known, bool follow, struct stat& info) {
  if (known.kind == HostStatus::Kind::missing) {
    errno = ENOENT;
    return false;
  }
  if (known.kind == HostStatus::Kind::exists && !(follow && S_ISLNK(known.info.st_mode))) {
    info = known.info;
    return true;
  }
  return (follow ? stat(host.c_str(), &info) : lstat(host.c_str(), &info)) == 0;
}

DWORD win32_error_from_errno(int error, const std::filesystem::path& host_path, const HostStatus& known) {
  if (error == ENOENT && known.kind == HostStatus::Kind::missing && known.folder_exists) return ERROR_FILE_NOT_FOUND;
  return win32_error_from_errno(error, host_path);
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
