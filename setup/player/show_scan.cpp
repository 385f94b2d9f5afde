/*
 * Finds the show files on the fixed drives and tells which content they use. FindShows gathers
 * paths, ScanShows adds up their content, and MarkContentInUse applies both to a list of paths
 * that another process shares through named memory. A stop request ends the search early with a
 * partial list, so the caller has to ask its own stop state whether the result is complete.
 */
#include <cstring>

#include "common/ascii.h"
#include "norv/owned_handle.h"
#include "player/scan_support.h"
#include "setup/show_content.h"
#include "win/file.h"
#include "win/filemap.h"

namespace setup {
namespace {

bool IsDots(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// The show files of one folder, in the order the folder lists them.
bool AddShows(const std::string& folder, std::vector<std::string>& shows, const std::function<bool()>& keep_going) {
  bool going = true;
  Search(folder + "*.TLV").Each([&](const WIN32_FIND_DATAA& entry) {
    if (IsFolder(entry)) return true;
    // Returns false to end the search and records the same in `going`. An empty keep_going does
    // not stop it.
    if (keep_going && !keep_going()) return going = false;
    shows.push_back(folder + entry.cFileName);
    return true;
  });
  return going;
}

// A paging-file view, unmapped and closed when it goes.
class SharedView {
 public:
  explicit SharedView(const std::string& name) : mapping_(OpenFileMappingA(FILE_MAP_WRITE, FALSE, name.c_str())) {
    // A size of 0 maps the whole section. If opening or mapping fails, the view stays null and
    // data() says so.
    if (mapping_.valid()) view_ = static_cast<char*>(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, 0));
  }
  // A copy would unmap the same view a second time.
  SharedView(const SharedView&) = delete;
  SharedView& operator=(const SharedView&) = delete;
  ~SharedView() {
    if (view_) UnmapViewOfFile(view_);
  }
  char* data() const { return view_; }

 private:
  norv::OwnedHandle mapping_;  // closed after the view goes
  char* view_ = nullptr;
};

}  // namespace

std::vector<std::string> FindShows(const std::function<bool()>& keep_going) {
  std::vector<std::string> shows;
  for (char drive = 'C'; drive <= 'Z'; ++drive) {
    const std::string root = std::string(1, drive) + ":\\";
    if (GetDriveTypeA(root.c_str()) != DRIVE_FIXED) continue;
    const std::string shows_folder = root + "NORV\\CONTENT\\SHOWS\\";
    if (!AddShows(shows_folder, shows, keep_going)) return shows;
    const std::string unpackaged = shows_folder + "UNPACKAGED\\";
    std::vector<std::string> folders;
    Search(unpackaged + "*").Each([&](const WIN32_FIND_DATAA& entry) {
      // Goes one folder level deep: shows are looked for in the folders below UNPACKAGED, not in
      // UNPACKAGED itself.
      if (IsFolder(entry) && !IsDots(entry.cFileName)) folders.push_back(unpackaged + entry.cFileName + "\\");
      return true;
    });
    for (const std::string& folder : folders)
      if (!AddShows(folder, shows, keep_going)) return shows;
  }
  return shows;
}

bool ScanShows(UseCountList& counts, const std::set<std::string>& excluded, std::optional<char> suite_drive,
               const std::function<bool()>& keep_going) {
  ScanStop going(keep_going);
  const std::function<bool()> ask = std::ref(going);
  for (const std::string& show : FindShows(ask)) {
    if (!going()) break;
    // `excluded` must hold paths in the form made here, or a show to be left out would be counted.
    if (excluded.contains(ResolveShowName(show, show).value_or(Upper(show)))) continue;
    CountShowContent(show, counts, suite_drive);
  }
  // False means the scan was stopped and `counts` covers only part of the shows.
  return !going.stopped();
}

void MarkContentInUse(const std::string& shared_memory_name) {
  SharedView view(shared_memory_name);
  char* list = view.data();
  if (!list) return;
  std::vector<char*> entries;
  std::set<std::string> excluded;
  // The list is a row of terminated strings closed by an empty one. Entries are uppercased in
  // place, which keeps their lengths and so the positions of those that follow.
  for (char* at = list; *at != '\0'; at += std::strlen(at) + 1) {
    for (char* c = at; *c != '\0'; ++c) *c = UpperAscii(*c);
    entries.push_back(at);
    // Shows on the list are not scanned, so content used by them alone is not reported as in use.
    if (EndsWithNoCase(at, ".TLV")) excluded.insert(ResolveShowName(at, at).value_or(at));
  }
  UseCountList counts;
  ScanShows(counts, excluded, std::nullopt);
  for (char* entry : entries) {
    const auto resolved = ResolveShowName(entry, entry);
    // The mark replaces the second character, so C:\A.WAV becomes C*\A.WAV. The length tests keep
    // a one-character entry from losing its terminator and running into the next one.
    if (resolved && counts.Contains(*resolved) && entry[0] != '\0' && entry[1] != '\0') entry[1] = '*';
  }
}

}  // namespace setup
