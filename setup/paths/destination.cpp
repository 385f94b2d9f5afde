/*
 * Turns the destination macro of a file line into a folder with a trailing backslash, or into
 * nothing when the folder cannot be found or would leave its base. ResolveDestination picks a base
 * and hands it with the remaining folder text to Below, which does the checking. The helpers for
 * system, content and theme folders report an unknown folder as an empty string, which Below
 * refuses.
 */
#include "setup/destination.h"

#include "common/ascii.h"
#include "setup/install_paths.h"
#include "win/file.h"

namespace setup {

namespace {

std::string FolderOf(UINT (*get)(LPSTR, UINT)) {
  char folder[MAX_PATH] = {};
  const UINT length = get(folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
}

// "C:\App" gives "C:". A network path has no drive letter and gives an empty string, which leaves
// the folders derived from it unknown.
std::string DriveOf(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' ? std::string(path.substr(0, 2)) : std::string();
}

std::string ContentFolder(std::string_view install_root) {
  const std::string drive = DriveOf(install_root);
  return drive.empty() ? std::string() : drive + "\\Norv\\Content";
}

std::string ThemesFolder() {
  const std::string drive = DriveOf(WindowsFolder());
  return drive.empty() ? std::string() : drive + "\\Program Files\\Plus!\\Themes";
}

// The source tag of a content file without its leading content word.
std::string_view ContentSubFolder(std::string_view tag) {
  // "BasicContent\Kits" gives "\Kits"; Below removes the leading separator because it is called
  // with `after_word`.
  for (std::string_view word : {"BasicContent", "MinimalContent", "LiteContent"})
    if (StartsWithNoCase(tag, word)) return tag.substr(word.size());
  constexpr std::size_t kAdditional = std::string_view("AdditionalContent").size();
  return tag.size() > kAdditional ? tag.substr(kAdditional) : std::string_view();
}

// `base` followed by the folder text `rest`, with a trailing backslash, when it stays below
// `base`. Text that followed a macro word may begin with its one separator.
std::optional<std::string> Below(const std::string& base, std::string_view rest, bool after_word = false) {
  if (base.empty()) return std::nullopt;
  if (after_word && !rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
  if (!IsRelativeFolder(rest)) return std::nullopt;
  std::string folder = base;
  // An empty rest or a single space stands for the base itself.
  if (!rest.empty() && rest != " ") folder = WithSlash(folder) + std::string(rest);
  const auto canonical = CanonicalPath(folder);
  // The check is made on the canonical path, the very one that is returned, and not on the text as
  // written.
  if (!canonical || !LiesUnder(*canonical, base)) return std::nullopt;
  return WithSlash(*canonical);
}

}  // namespace

std::string WindowsFolder() { return FolderOf(GetWindowsDirectoryA); }
std::string SystemFolder() { return FolderOf(GetSystemDirectoryA); }

std::optional<Destination> ResolveDestination(std::string_view macro, std::string_view source_tag,
                                              std::string_view component_root, std::string_view install_root) {
  Destination out;
  std::optional<std::string> folder;
  if (EqualsNoCase(macro, "SYSTEMDIR")) {
    folder = Below(SystemFolder(), "");
  } else if (EqualsNoCase(macro, "FONTDIR")) {
    folder = Below(WindowsFolder(), "Fonts");
    out.font = true;
  } else if (EqualsNoCase(macro, "DRIVERDIR")) {
    folder = Below(SystemFolder(), "Drivers");
  } else if (EqualsNoCase(macro, "WINDOWSDIR")) {
    folder = Below(WindowsFolder(), "");
  } else if (EqualsNoCase(macro, "SYSTEMNORVDIR")) {
    folder = Below(SystemFolder(), "Norv");
  } else if (EqualsNoCase(macro, "NORVCONTENTDIR")) {
    folder = Below(ContentFolder(install_root), ContentSubFolder(source_tag), true);
  } else if (EqualsNoCase(macro, "NORVTHEMEDIR")) {
    folder = Below(ThemesFolder(), "");
  } else if (const std::size_t at = FindNoCase(macro, "SYSTEMDIR"); at != std::string_view::npos) {
    // 9 is the length of "SYSTEMDIR", so "SYSTEMDIR\Spool" leaves "\Spool"; the 10 below does the
    // same for "WINDOWSDIR".
    folder = Below(SystemFolder(), macro.substr(at + 9), true);
  } else if (const std::size_t at2 = FindNoCase(macro, "WINDOWSDIR"); at2 != std::string_view::npos) {
    folder = Below(WindowsFolder(), macro.substr(at2 + 10), true);
  } else {
    // Anything that is not a macro word is a plain folder below the component root.
    folder = Below(std::string(component_root), macro);
  }
  if (!folder) return std::nullopt;
  out.folder = std::move(*folder);
  return out;
}

// The install root comes first and is listed as given; the other folders are left out when they
// cannot be determined.
std::vector<std::string> InstallBaseFolders(std::string_view install_root) {
  std::vector<std::string> folders = {std::string(install_root)};
  for (std::string folder : {WindowsFolder(), SystemFolder(), ContentFolder(install_root), ThemesFolder()})
    if (!folder.empty()) folders.push_back(std::move(folder));
  return folders;
}

}  // namespace setup
