// _splitpath, _makepath, _fullpath and _findfirst.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/files/find_files.h"
#include "kernel/files/path_map.h"
#include "win/crt.h"

namespace norv::platform {
namespace {

// Copies at most limit - 1 characters and terminates them, so longer parts are cut; with a limit
// of 3, "C:" just fits. A null `out` is skipped, which lets _splitpath callers leave out parts.
// `limit` must be at least 1, or limit - 1 wraps around.
void copy_part(char* out, std::string_view part, std::size_t limit) {
  if (out == nullptr) return;
  std::size_t length = std::min(part.size(), limit - 1);
  // An empty part may carry a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (length > 0) std::memcpy(out, part.data(), length);
  out[length] = '\0';
}

// The matches as _findfirst found them, and the index of the one _findnext hands out next.
struct Search {
  std::vector<FoundEntry> entries;
  std::size_t next = 0;
};

// Ids count up from 1, so they differ from the -1 that reports failure. `lock` guards both the map
// and the counter.
struct SearchTable {
  std::mutex lock;
  std::unordered_map<std::intptr_t, Search> searches;
  std::intptr_t next_id = 1;
};
// The table is never deleted, so it stays usable while static objects are destroyed at exit.
SearchTable& searches() {
  static auto* table = new SearchTable;
  return *table;
}

void fill(const FoundEntry& entry, _finddata_t* data) {
  std::memset(data, 0, sizeof *data);
  data->attrib = entry.attributes;
  data->time_create = entry.info.st_ctim.tv_sec;
  data->time_access = entry.info.st_atim.tv_sec;
  data->time_write = entry.info.st_mtim.tv_sec;
  data->size = S_ISDIR(entry.info.st_mode) ? 0 : std::uint32_t(entry.info.st_size);
  copy_part(data->name, entry.name, sizeof data->name);
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

// "C:\dir\a.tar.gz" gives "C:", "\dir\", "a.tar" and ".gz". The directory keeps its last separator
// and the extension its dot; a part that is missing comes out as an empty string.
void _splitpath(const char* path, char* drive, char* dir, char* name, char* ext) {
  std::string_view rest = path ? path : "";
  std::string_view drive_part;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive_part = rest.substr(0, 2);
    rest.remove_prefix(2);
  }
  auto last_separator = rest.find_last_of("\\/");
  std::string_view dir_part = last_separator == std::string_view::npos ? std::string_view() : rest.substr(0, last_separator + 1);
  std::string_view file = last_separator == std::string_view::npos ? rest : rest.substr(last_separator + 1);
  // The dot is looked for in the file part alone, so one in a directory name does not count. A
  // file ".cfg" has an empty name and the extension ".cfg".
  auto dot = file.rfind('.');
  std::string_view name_part = dot == std::string_view::npos ? file : file.substr(0, dot);
  std::string_view ext_part = dot == std::string_view::npos ? std::string_view() : file.substr(dot);
  copy_part(drive, drive_part, _MAX_DRIVE);
  copy_part(dir, dir_part, _MAX_DIR);
  copy_part(name, name_part, _MAX_FNAME);
  copy_part(ext, ext_part, _MAX_EXT);
}

// Joins what _splitpath takes apart. Only the first letter of `drive` counts, and a separator or
// dot is added just where the part lacks it: "C", "dir", "a", "txt" give "C:dir\a.txt".
void _makepath(char* path, const char* drive, const char* dir, const char* name, const char* ext) {
  if (path == nullptr) return;
  std::string result;
  if (drive && *drive) {
    result += drive[0];
    result += ':';
  }
  if (dir && *dir) {
    result += dir;
    if (result.back() != '\\' && result.back() != '/') result += '\\';
  }
  if (name) result += name;
  if (ext && *ext) {
    if (*ext != '.') result += '.';
    result += ext;
  }
  copy_part(path, result, _MAX_PATH);
}

// A null `absolute` asks for a malloc'd buffer that the caller frees; otherwise `size` is the room
// in the caller's own. Null or empty `relative` means the current directory.
char* _fullpath(char* absolute, const char* relative, std::size_t size) {
  DWORD error = ERROR_SUCCESS;
  auto full = full_windows_path(relative && *relative ? relative : ".", &error);
  if (!full) {
    errno = error == ERROR_FILENAME_EXCED_RANGE ? ERANGE : ENOENT;
    return nullptr;
  }
  if (absolute == nullptr) {
    size = std::max<std::size_t>(size, _MAX_PATH);
    absolute = static_cast<char*>(std::malloc(size));
    if (absolute == nullptr) {
      errno = ENOMEM;
      return nullptr;
    }
  }
  if (full->size() + 1 > size) {
    errno = ERANGE;
    return nullptr;
  }
  std::memcpy(absolute, full->c_str(), full->size() + 1);
  return absolute;
}

std::intptr_t _findfirst(const char* pattern, _finddata_t* data) {
  if (pattern == nullptr || data == nullptr) {
    errno = EINVAL;
    return -1;
  }
  DWORD error = ERROR_SUCCESS;
  auto entries = find_entries(pattern, &error);
  if (!entries) {
    errno = ENOENT;
    return -1;
  }
  // The first match is copied out while `entries` still holds it, since the move into the table
  // empties it. The search then starts at index 1, entry 0 being delivered already.
  fill((*entries)[0], data);
  auto& table = searches();
  std::lock_guard guard(table.lock);
  std::intptr_t id = table.next_id++;
  table.searches[id] = Search{std::move(*entries), 1};
  return id;
}

// Running out of matches gives ENOENT but keeps the search; its id stays valid until _findclose.
int _findnext(std::intptr_t find, _finddata_t* data) {
  auto& table = searches();
  std::lock_guard guard(table.lock);
  auto found = table.searches.find(find);
  if (found == table.searches.end() || data == nullptr) {
    errno = EINVAL;
    return -1;
  }
  auto& search = found->second;
  if (search.next >= search.entries.size()) {
    errno = ENOENT;
    return -1;
  }
  // Done under the lock, because a _findclose on another thread would destroy the entry being
  // copied.
  fill(search.entries[search.next++], data);
  return 0;
}

int _findclose(std::intptr_t find) {
  auto& table = searches();
  std::lock_guard guard(table.lock);
  if (table.searches.erase(find) == 0) {
    errno = EINVAL;
    return -1;
  }
  return 0;
}
