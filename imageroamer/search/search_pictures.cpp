#include "search/search_pictures.h"

#include <algorithm>
#include <optional>
#include <cstdio>
#include <set>
#include <string_view>
#include <utility>

#include "search/format_list.h"
#include "search/result_shortcut.h"
#include "norv/folder_entries.h"
#include "win/crt.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace imageroamer {

namespace {

constexpr DWORD kErrorDirectory = 267;

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string MoreFolder(const std::string& results, int index) {
  if (index == 0) return results + "\\More";
  char name[32];
  std::snprintf(name, sizeof name, "\\More %d", index);
  return results + name;
}

// The names of the shortcuts in a folder, in the order a listing gives them. Only names and
// kinds are read: no shortcut is asked for its size, times or attributes.
std::vector<std::string> Shortcuts(const std::string& folder) {
  std::vector<std::string> names;
  const std::optional<std::vector<norv::FolderEntry>> entries = norv::list_folder_entries(folder);
  if (!entries) return names;
  constexpr std::string_view kShortcut = ".lnk";
  for (const norv::FolderEntry& entry : *entries)
    if (!entry.folder && entry.name.size() >= kShortcut.size() &&
        _stricmp(entry.name.c_str() + entry.name.size() - kShortcut.size(), kShortcut.data()) == 0)
      names.push_back(entry.name);
  return names;
}

// Moves the shortcuts of "More", "More 1", ... back into the results folder and removes them.
void UndoSpreading(const std::string& results) {
  for (int index = 0;; ++index) {
    const std::string folder = MoreFolder(results, index);
    if (!IsFolder(folder)) return;
    for (const std::string& name : Shortcuts(folder)) {
      const std::string back = results + "\\" + name;
      DeleteFileA(back.c_str());
      MoveFileA((folder + "\\" + name).c_str(), back.c_str());
    }
    RemoveDirectoryA(folder.c_str());
  }
}

int Spread(const std::string& results) {
  std::vector<std::string> names = Shortcuts(results);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) < 0; });
  for (std::size_t first = kShortcutsPerFolder; first < names.size(); first += kShortcutsPerFolder) {
    const int chunk = int(first / kShortcutsPerFolder);
    const std::string folder = MoreFolder(results, chunk - 1);
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) return int(error);
      if (!CreateDirectoryA(folder.c_str(), nullptr)) return int(GetLastError());
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return int(kErrorDirectory);
    }
    const std::size_t last = std::min(names.size(), first + kShortcutsPerFolder);
    for (std::size_t i = first; i < last; ++i)
      MoveFileA((results + "\\" + names[i]).c_str(), (folder + "\\" + names[i]).c_str());
  }
  return 0;
}

class Walk {
 public:
  explicit Walk(SearchRequest& request) : request_(request), shortcuts_(request.results) {}

  int SearchFolder(const std::string& folder) {
    // Entries are picked by name and kind, which the folder itself tells: no file that is not
    // wanted is asked for its status.
    norv::FolderIdentity identity;
    const std::optional<std::vector<norv::FolderEntry>> entries = norv::list_folder_entries(folder, &identity);
    if (!entries) return int(GetLastError());
    // A folder met again (by volume and file index) was walked already.
    if (!visited_.insert(identity).second) return 0;
    const bool at_drive_root = folder.size() == 2 && folder[1] == ':';
    // A drive's root lists nothing else; other folders list "." and ".." first, counted too.
    if (entries->empty() && at_drive_root) return int(ERROR_FILE_NOT_FOUND);
    int counted = at_drive_root ? 0 : 2;
    for (const norv::FolderEntry& entry : *entries) {
      if (++counted % kStopCheckEvery == 0 && request_.stop && request_.stop()) return kSearchStopped;
      // A symbolic link is never followed: it may lead out of the tree or round in a loop.
      if (entry.link) continue;
      const std::string path = folder + "\\" + entry.name;
      if (entry.folder) {
        if (at_drive_root && IsPseudoFileSystem(entry.name)) continue;
        if (const int result = SearchFolder(path); result != 0) return result;
        continue;
      }
      if (!Wanted(entry.name)) continue;
      if (shortcuts_.Make(path) != 0) return -1;
      ++request_.found;
    }
    return 0;
  }

 private:
  // The kernel's views of processes, devices and itself, where the drive is the host's root.
  static bool IsPseudoFileSystem(const std::string& name) {
    return _stricmp(name.c_str(), "proc") == 0 || _stricmp(name.c_str(), "sys") == 0 ||
           _stricmp(name.c_str(), "dev") == 0;
  }

  bool Wanted(const std::string& name) const {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const char* extension = name.c_str() + dot;
    return std::any_of(request_.extensions.begin(), request_.extensions.end(),
                       [&](const std::string& wanted) { return _stricmp(extension, wanted.c_str()) == 0; });
  }

  SearchRequest& request_;
  ResultShortcuts shortcuts_;
  std::set<norv::FolderIdentity> visited_;
};

}  // namespace

int SearchPictures(SearchRequest& request) {
  request.found = 0;
  const DWORD start = GetFileAttributesA(request.start.c_str());
  if (start == INVALID_FILE_ATTRIBUTES) return int(GetLastError());
  if ((start & FILE_ATTRIBUTE_DIRECTORY) == 0) return int(kErrorDirectory);

  const DWORD results = GetFileAttributesA(request.results.c_str());
  if (results == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return int(error);
    if (!CreateDirectoryA(request.results.c_str(), nullptr)) return int(GetLastError());
  } else if ((results & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return int(kErrorDirectory);
  } else if (MessageBoxA(request.owner, "Would you like to delete the previous search results?",
                         "Search Results Folder Already Exists", MB_YESNO) == IDYES &&
             request.delete_old_results) {
    const DWORD deleted = request.delete_old_results(request.results);
    if (deleted != 0) return int(deleted);
  }

  if (request.extensions.empty()) request.extensions = DefaultExtensions();
  UndoSpreading(request.results);
  Walk walk(request);
  const int walked = walk.SearchFolder(request.start);
  const int spread = Spread(request.results);
  return spread != 0 ? spread : walked;
}

}  // namespace imageroamer
