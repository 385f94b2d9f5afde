// UninstallFromLog: what an install recorded, removed again. A path is deleted only when the
// install's compound record lists it too and it lies in a folder an install writes to, so that
// an edited text log cannot steer the uninstall at other files.
#include <set>

#include "common/ascii.h"
#include "norv/whole_file.h"
#include "setup/destination.h"
#include "setup/folders.h"
#include "setup/install_paths.h"
#include "setup/uninstall_records.h"
#include "setup/use_counts.h"
#include "win/errors.h"
#include "win/file.h"

namespace setup {

namespace {

constexpr std::size_t kMaxLogBytes = 16u << 20;

// The system's runtime libraries, which an uninstall never touches.
bool IsSystemRuntime(std::string_view path) {
  const std::string upper = Upper(path);
  for (std::string_view name :
       {"MFC40.DLL", "CTL3DV2.DLL", "MFC40U.DLL", "MSVCP50.DLL", "MSVCIRT.DLL", "MSVCRT20.DLL", "MSVCRT40.DLL"})
    if (upper.find(name) != std::string::npos) return true;
  return false;
}

bool LiesInAny(const std::string& path, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders)
    if (!folder.empty() && LiesUnder(path, folder) && !LiesUnder(folder, path)) return true;
  return false;
}

std::set<std::string> RecordedPaths(const std::string& install_root) {
  std::set<std::string> recorded;
  UninstallStorage storage;
  std::string path;
  if (!storage.Find(install_root, &path)) return recorded;
  storage.Release();
  if (const auto paths = ReadUninstallRecords(path))
    for (const std::string& each : *paths)
      if (const auto canonical = CanonicalPath(each)) recorded.insert(Upper(*canonical));
  return recorded;
}

}  // namespace

LONG UninstallFromLog(const std::string& install_root) {
  const std::string root = StripTrailingSlash(install_root);
  const std::string log_path = root + "\\Uninstall.log";
  const auto log = norv::read_whole_text(log_path, kMaxLogBytes);
  if (!log) return E_FAIL;
  const std::set<std::string> recorded = RecordedPaths(root);
  const std::vector<std::string> folders = InstallBaseFolders(root);
  LONG failed = 0;
  std::string_view rest = *log;
  while (!rest.empty()) {
    const std::size_t feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    rest.remove_prefix(feed == std::string_view::npos ? rest.size() : feed + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || IsSystemRuntime(line)) continue;
    const std::string path(line);
    const auto canonical = CanonicalPath(path);
    if (!canonical || recorded.count(Upper(*canonical)) == 0 || !LiesInAny(*canonical, folders)) {
      ++failed;
      continue;
    }
    if (ReleasePath(*canonical) && !DeleteFileA(canonical->c_str())) ++failed;
  }
  DeleteFileA(log_path.c_str());
  RemoveEmptyTree(root + "\\*");
  RemoveDirectoryA(root.c_str());
  return failed;
}

}  // namespace setup
