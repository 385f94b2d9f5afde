#include "catalog/path_text.h"

#include "catalog/package_entry.h"

namespace tellarion::catalog {

namespace {

bool has_drive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t last = path.find_last_of("\\/");
  if (last != std::string::npos) return path.substr(0, last + 1);
  return has_drive(path) ? path.substr(0, 2) : std::string();
}

std::string FileNameOf(const std::string& path) {
  const std::size_t last = path.find_last_of("\\/");
  std::string name = last == std::string::npos ? path : path.substr(last + 1);
  if (last == std::string::npos && has_drive(name)) name.erase(0, 2);
  return name;
}

std::string ExtensionOf(const std::string& path) {
  const std::string name = FileNameOf(path);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string ResolveRelativeTo(const std::string& base_folder, const std::string& name) {
  std::string result;
  if (has_drive(name)) {
    result = name;
  } else {
    std::string base = base_folder;
    if (!base.empty() && !IsSeparator(base.back())) base += '\\';
    const std::string drive = has_drive(base) ? base.substr(0, 2) : std::string();
    std::string folders = base.substr(drive.size());
    if (!drive.empty() && !name.empty() && IsSeparator(name[0])) {
      result = name.size() > 1 && IsSeparator(name[1]) ? name : drive + name;
    } else {
      std::size_t at = 0;
      if (name.compare(0, 2, ".\\") == 0 || name.compare(0, 2, "./") == 0) at = 2;
      while (name.compare(at, 2, "..") == 0 && name.size() > at + 2 && IsSeparator(name[at + 2])) {
        // Drop the base's last folder for each step up, never above its root.
        if (folders.size() > 1) {
          const std::size_t cut = folders.find_last_of("\\/", folders.size() - 2);
          folders.erase(cut == std::string::npos ? 0 : cut + 1);
        }
        at += 3;
      }
      result = drive + folders + name.substr(at);
    }
  }
  return result.size() <= kLongestName ? result : std::string();
}

}  // namespace tellarion::catalog
