/*
 * Creates folder chains, takes paths apart and clears folder trees. RemoveEmptyTree and DeleteTree
 * both run WalkTree, which recurses through ForEachEntry and differs only in whether files are
 * deleted. The folder in front of the pattern's last backslash is itself left for the caller to
 * remove.
 */
#include "setup/folders.h"

#include "win/errors.h"
#include "win/file.h"

namespace setup {

namespace {

// Folders (attributes exactly "directory") and files found by `pattern`, in the folder it names.
template <class Visit>
void ForEachEntry(const std::string& pattern, Visit&& visit) {
  const std::string folder = ParentWithSlash(pattern);
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    // Following these two entries would lead the walk back into the same folder or up out of the
    // tree.
    if (name == "." || name == "..") continue;
    visit(folder + name, found.dwFileAttributes);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

void WalkTree(const std::string& pattern, bool delete_files) {
  ForEachEntry(pattern, [delete_files](const std::string& path, DWORD attributes) {
    // The exact comparison leaves out folders with further attributes, such as hidden ones or
    // junctions, and they are not entered.
    if (attributes == FILE_ATTRIBUTE_DIRECTORY) {
      WalkTree(path + "\\*", delete_files);
      // Runs after the contents were walked, so nested empty folders vanish from the inside out. A
      // folder that still holds something makes the call fail and stays.
      RemoveDirectoryA(path.c_str());
      return;
    }
    if (!delete_files || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
    // A file marked read-only plus archive leaves just read-only and is kept; one marked hidden
    // alone is deleted.
    const DWORD marks = attributes & ~(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL);
    if (marks == FILE_ATTRIBUTE_READONLY || marks == FILE_ATTRIBUTE_SYSTEM) return;
    DeleteFileA(path.c_str());
  });
}

}  // namespace

bool CreatePath(const std::string& folder) {
  const std::string path = StripTrailingSlash(folder);
  if (path.empty()) return false;
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  DWORD error = GetLastError();
  if (error == ERROR_PATH_NOT_FOUND) {
    // For E:\A\B with E:\A missing, the parent is made first and then B is tried again.
    const std::string parent = StripTrailingSlash(ParentWithSlash(path));
    if (parent.empty() || parent == path || !CreatePath(parent)) return false;
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    error = GetLastError();
  }
  // The name may also belong to a file, which gives the same error, so the attributes decide.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<std::string> MissingFolders(const std::string& folder) {
  std::vector<std::string> missing;
  std::string path = StripTrailingSlash(folder);
  // A drive ("E:") is never made.
  while (!path.empty() && !(path.size() == 2 && path[1] == ':') &&
         GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // Inserted at the front, so the outermost folder comes first: E:\A, then E:\A\B.
    missing.insert(missing.begin(), path);
    const std::string parent = StripTrailingSlash(ParentWithSlash(path));
    if (parent == path) break;
    path = parent;
  }
  return missing;
}

// Keeps the backslash. A path that already ends in one comes back unchanged, so callers going
// upwards strip it first.
std::string ParentWithSlash(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string LastComponent(std::string_view path, bool* found) {
  const std::size_t slash = path.rfind('\\');
  // Tells a path without a backslash from one that ends in it; both give an empty result.
  if (found) *found = slash != std::string_view::npos;
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(slash + 1));
}

std::string StripTrailingSlash(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

void RemoveEmptyTree(const std::string& pattern) { WalkTree(pattern, false); }

void DeleteTree(const std::string& pattern) { WalkTree(pattern, true); }

}  // namespace setup
