/*
 * Turns a library name written the Windows way into the path of a host file. The name's extension
 * is first turned into one or two candidate file names, which are then looked for folder by
 * folder. A name with a folder is sought in that folder alone; a bare name goes through the
 * caller's folder, the program's and those listed in the registry, and the first match ends the
 * search.
 */
#include "module/module_search.h"

#include <dlfcn.h>

#include <string>
#include <system_error>
#include <vector>

#include "kernel/files/path_map.h"
#include "win/errors.h"
#include "win/registry.h"

namespace norv::platform::modules {
namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The file names to try for a library name: "x.dll" and "x" give "x.so"; another extension
// is tried as it is, then with ".so" in its place.
std::vector<std::string> candidate_names(std::string_view file_name) {
  auto dot = file_name.find_last_of('.');
  std::string stem(file_name.substr(0, dot));
  // Without a dot, substr(0, npos) above has already taken the whole name as the stem.
  if (dot == std::string_view::npos) return {stem + ".so"};
  auto extension = file_name.substr(dot);
  if (iequals(extension, ".dll") || iequals(extension, ".so")) return {stem + ".so"};
  // "codec.ax" gives "codec.ax", then "codec.so". Only the last extension is replaced, so "a.b.ax"
  // ends with "a.b.so".
  return {std::string(file_name), stem + ".so"};
}

// The entry of `folder` named `name`, exactly or else case-insensitively.
std::optional<std::filesystem::path> find_in_folder(const std::filesystem::path& folder, std::string_view name) {
  std::error_code ec;
  auto exact = folder / name;
  // An exact match wins over names that differ in case and saves the scan. Among several such
  // names the scan takes the first it meets, in no set order.
  if (std::filesystem::is_regular_file(exact, ec)) return exact;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (iequals(entry.path().filename().string(), name) && entry.is_regular_file(ec)) return entry.path();
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> folder_of_address(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return std::nullopt;
  std::error_code ec;
  // Symbolic links are resolved, so the folder is the one where the real file lies, not the one
  // holding a link to it.
  auto file = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) return std::nullopt;
  return file.parent_path();
}

// Folders listed in HKEY_LOCAL_MACHINE\Software\Norv\Modules "Path", separated by ';'.
std::vector<std::filesystem::path> registered_folders() {
  std::vector<std::filesystem::path> folders;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Modules", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return folders;
  DWORD type = 0, size = 0;
  std::string text;
  // The first query asks only for the type and size, so that the buffer can be sized before the
  // second one reads the text.
  if (RegQueryValueExA(key, "Path", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    text.resize(size);
    if (RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
      text.clear();
    // The stored size usually counts the terminating null, which would otherwise become part of
    // the last folder's name.
    text.resize(std::min<std::size_t>(size, text.size()));
    while (!text.empty() && text.back() == '\0') text.pop_back();
  }
  RegCloseKey(key);
  std::string_view rest = text;
  while (!rest.empty()) {
    auto semicolon = rest.find(';');
    auto item = rest.substr(0, semicolon);
    DWORD ignored = 0;
    // Empty items are skipped and folders that cannot be mapped are left out, so "C:\A;;D:\B"
    // gives at most two folders and one bad entry does not spoil the rest.
    if (!item.empty())
      if (auto host = to_host_path(item, &ignored)) folders.push_back(*host);
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  return folders;
}

}  // namespace

std::filesystem::path program_folder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

std::filesystem::path layer_folder() {
  static const std::filesystem::path folder = [] {
    // This function's own address lies in the layer's library, which is how the loader can name
    // that file. The result is worked out once and kept.
    return folder_of_address(reinterpret_cast<const void*>(&layer_folder)).value_or(program_folder());
  }();
  return folder;
}

std::optional<std::filesystem::path> find_library_file(std::string_view name, const void* caller_address,
                                                       DWORD* error) {
  *error = ERROR_MOD_NOT_FOUND;
  if (name.empty()) return std::nullopt;
  auto separator = name.find_last_of("\\/");
  if (separator != std::string_view::npos) {
    // A path: map its folder, then look for the file in it.
    DWORD map_error = ERROR_SUCCESS;
    // The separator stays on, so "C:\x.dll" maps "C:\" and not "C:", which in Windows means the
    // current folder of that drive.
    auto folder_text = name.substr(0, separator + 1);
    auto folder = to_host_path(folder_text, &map_error);
    if (!folder) {
      *error = map_error;
      return std::nullopt;
    }
    for (const auto& candidate : candidate_names(name.substr(separator + 1)))
      if (auto found = find_in_folder(*folder, candidate)) return found;
    // A path that misses does not fall back to the folders searched for bare names.
    return std::nullopt;
  }
  std::vector<std::filesystem::path> folders;
  if (auto caller = folder_of_address(caller_address)) folders.push_back(*caller);
  folders.push_back(program_folder());
  for (auto& folder : registered_folders()) folders.push_back(std::move(folder));
  // Folder order outranks candidate order: "codec.so" beside the caller is chosen before
  // "codec.ax" in the program folder.
  for (const auto& folder : folders)
    for (const auto& candidate : candidate_names(name))
      if (auto found = find_in_folder(folder, candidate)) return found;
  return std::nullopt;
}

}  // namespace norv::platform::modules
