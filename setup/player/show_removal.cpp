/*
 * Builds the catalog of shows the dialog offers and removes chosen ones with the content no other
 * show uses. LoadShowCatalog counts each content file's uses over the shows found and makes a
 * display line per offered show. RemoveShows turns such lines back into paths, subtracts the uses
 * of the chosen shows and deletes what drops to zero. LineOf and ShowPathOfLine are inverse to
 * each other, so a change to the shown form has to be made in both.
 */
#include "setup/show_removal.h"

#include <algorithm>
#include <set>

#include "common/ascii.h"
#include "norv/utf16.h"
#include "norv/whole_file.h"
#include "player/scan_support.h"
#include "setup/folders.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/shlobj.h"
#include "win/storage.h"

namespace setup {
namespace {

// Goes behind a drive letter, as do the two shown forms below. The text is uppercase because
// LineOf compares it with an uppercased path.
constexpr char kShowsFolder[] = ":\\NORV\\CONTENT\\SHOWS\\";
constexpr char kUnpackaged[] = "UNPACKAGED\\";
constexpr char kShownShows[] = ":\\...\\Shows\\";
constexpr char kShownUnpackaged[] = ":\\...\\Unpackaged\\";

// The target of a shortcut file, without any user interface; "" when it has none.
std::string LinkTarget(const std::string& link) {
  IShellLinkA* shortcut = nullptr;
  // Fails when COM is not initialised on this thread, and the shortcut then counts as having no
  // target.
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&shortcut))))
    return {};
  std::string target;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(shortcut->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    const std::u16string wide = norv::platform::utf16_from_utf8(link);
    char path[MAX_PATH] = {};
    // GetPath can answer only after Load has read the shortcut file into the object.
    if (SUCCEEDED(file->Load(wide.c_str(), 0)) && SUCCEEDED(shortcut->GetPath(path, MAX_PATH, nullptr, 0)))
      target = path;
    file->Release();
  }
  shortcut->Release();
  return target;
}

std::vector<std::string> FilesIn(const std::string& pattern) {
  std::vector<std::string> names;
  Search(pattern).Each([&](const WIN32_FIND_DATAA& entry) {
    if (!IsFolder(entry)) names.emplace_back(entry.cFileName);
    return true;
  });
  return names;
}

template <class Visit>
void ForEachFixedDrive(Visit visit) {
  for (char drive = 'C'; drive <= 'Z'; ++drive) {
    const std::string root = std::string(1, drive) + ":\\";
    if (GetDriveTypeA(root.c_str()) == DRIVE_FIXED) visit(drive);
  }
}

// Gives the key form used for shows, links and use counts. The plain uppercase path stands in when
// the path cannot be resolved.
std::string Canonical(const std::string& show) { return ResolveShowName(show, show).value_or(Upper(show)); }

// The line a show is listed by; nullopt for a show the dialog does not offer.
std::optional<std::string> LineOf(const std::string& show, std::optional<char> suite_drive) {
  const std::string upper = Upper(show);
  const std::string shows = std::string(1, upper[0]) + kShowsFolder;
  if (!upper.starts_with(shows)) return std::nullopt;
  const std::string rest = show.substr(shows.size());
  // C:\NORV\CONTENT\SHOWS\UNPACKAGED\Trip\A.TLV becomes C:\...\Unpackaged\Trip\A.TLV. The length
  // leaves out the constant's terminating null.
  if (Upper(rest).starts_with(kUnpackaged)) return std::string(1, show[0]) + kShownUnpackaged + rest.substr(sizeof kUnpackaged - 1);
  // Shows directly in the suite drive's folder belong to the suite.
  if (suite_drive && UpperAscii(show[0]) == *suite_drive) return std::nullopt;
  return std::string(1, show[0]) + kShownShows + rest;
}

void DeleteEmptyShowFolders(char drive, std::optional<char> suite_drive) {
  const std::string root = std::string(1, drive) + ":\\";
  // On the suite's drive just the unpackaged branch is cleared, so empty folders elsewhere in the
  // suite's tree stay.
  if (suite_drive == drive) {
    RemoveEmptyTree(root + "NORV\\CONTENT\\SHOWS\\UNPACKAGED\\*");
    return;
  }
  RemoveEmptyTree(root + "Norv\\*");
  RemoveDirectoryA((root + "Norv").c_str());
}

}  // namespace

std::vector<ShowLink> ScanShowLinks() {
  std::vector<ShowLink> links;
  ForEachFixedDrive([&](char drive) {
    const std::string folder = std::string(1, drive) + kShowsFolder;
    for (const std::string& name : FilesIn(folder + "*.LNK")) {
      const std::string target = Upper(LinkTarget(folder + name));
      if (!target.ends_with(".TLV")) continue;
      // The display form can be passed to ShowPathOfLine, which is how RemoveShows finds the
      // shortcut file again.
      links.push_back({Canonical(target), std::string(1, drive) + kShownShows + name});
    }
  });
  std::stable_sort(links.begin(), links.end(), [](const ShowLink& a, const ShowLink& b) { return a.target < b.target; });
  return links;
}

std::optional<ShowCatalog> LoadShowCatalog(std::optional<char> suite_drive, const std::function<bool()>& keep_going) {
  ShowCatalog catalog;
  catalog.suite_drive = suite_drive;
  catalog.links = ScanShowLinks();
  ScanStop going(keep_going);
  // Passed by reference so that FindShows and this loop share one stop state. A copy would
  // remember the stop for itself, and going.stopped() below would miss it.
  const std::function<bool()> ask = std::ref(going);
  for (const std::string& show : FindShows(ask)) {
    if (!going()) break;
    const auto text = norv::read_whole_text(show, kLargestShowFile);
    if (!text) continue;
    // Counting comes before the tests for listing: a show that is not offered still uses its
    // content, which must not look free when another show is removed.
    if (const auto names = ShowContentNames(*text, show, suite_drive))
      for (const std::string& name : *names) catalog.counts.Add(name);
    if (!ShowVersionAccepted(*text)) continue;
    auto line = LineOf(show, suite_drive);
    if (!line) continue;
    const std::string canonical = Canonical(show);
    for (const ShowLink& link : catalog.links)
      if (link.target == canonical) *line += "\t=" + link.display;
    catalog.lines.push_back(*line);
  }
  // A partial catalog is not handed out, because its counts would be too low and content still in
  // use would be deleted.
  if (going.stopped()) return std::nullopt;
  return catalog;
}

std::optional<std::string> ShowPathOfLine(const std::string& line) {
  const std::string show = line.substr(0, line.find('\t'));
  if (show.size() < 2) return std::nullopt;
  const std::string drive(1, show[0]);
  if (show.substr(1).starts_with(kShownUnpackaged))
    return drive + kShowsFolder + kUnpackaged + show.substr(1 + sizeof kShownUnpackaged - 1);
  if (show.substr(1).starts_with(kShownShows)) return drive + kShowsFolder + show.substr(1 + sizeof kShownShows - 1);
  return std::nullopt;
}

std::string RemoveShows(ShowCatalog& catalog, const std::vector<std::string>& lines) {
  UseCountList removed_counts;
  std::set<std::string> removed;
  for (const std::string& line : lines) {
    const auto show = ShowPathOfLine(line);
    if (!show) continue;
    // Has to read the show while its file still exists, so the deletions wait until this loop is
    // done.
    CountShowContent(*show, removed_counts, catalog.suite_drive);
    removed.insert(Canonical(*show));
    std::erase(catalog.lines, line);
  }
  catalog.counts.Subtract(removed_counts);
  std::set<char> drives;
  std::vector<std::string> freed;
  for (const UseCountEntry& entry : catalog.counts.entries())
    if (entry.count <= 0 && !entry.path.ends_with(".TLV") && !entry.path.ends_with(".SHW")) freed.push_back(entry.path);
  // Works on copied paths, because Remove unlinks entries from the list that the loop above walks
  // through.
  for (const std::string& path : freed) {
    // Just the drives where a deletion succeeded have their folders tidied and their letters
    // returned, in alphabetical order, such as "CD".
    if (DeleteFileA(path.c_str())) drives.insert(path[0]);
    catalog.counts.Remove(path);
  }
  for (const std::string& show : removed) {
    // A show that a remaining show still names stays.
    if (catalog.counts.Count(show) > 0) continue;
    if (DeleteFileA(show.c_str())) drives.insert(show[0]);
    for (const ShowLink& link : catalog.links)
      if (link.target == show) DeleteFileA(ShowPathOfLine(link.display).value_or("").c_str());
  }
  std::string letters;
  for (char drive : drives) {
    DeleteEmptyShowFolders(drive, catalog.suite_drive);
    letters += drive;
  }
  return letters;
}

}  // namespace setup
