// SHGetFileInfoA: display names, type names, attributes and icons of files and namespace items.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/files/path_map.h"
#include "shell/file_types.h"
#include "shell/icons/file_icons.h"
#include "shell/namespace/locations.h"
#include "win/file.h"
#include "win/kernel.h"
#include "win/shellapi.h"
#include "win/user.h"

namespace norv::platform {
namespace {

namespace shell = norv::shell;

// Copies text into a fixed field, cut at the field's end.
template <std::size_t N>
void set_field(char (&field)[N], const std::string& text) {
  // One place is kept for the closing zero: a field of 80 bytes takes at most 79 characters.
  std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// What SHGetFileInfoA answers about one thing: a path on disk or an item of the namespace.
struct Subject {
  std::string path;                      // a Windows path; the item's name for virtual items
  bool folder = false;
  // Set together with `item` or not at all; the functions below test `item` alone and then
  // dereference both.
  std::optional<shell::Location> parent;  // set for items of the namespace
  std::optional<shell::ShellItem> item;
};

// Splits the list into its last item and the items before it: walking the latter from the desktop
// gives the parent in which the last one is asked for its path, name and kind.
std::optional<Subject> subject_of_list(LPCITEMIDLIST list) {
  auto items = shell::read_item_list(list);
  if (!items) return std::nullopt;
  Subject subject;
  subject.folder = true;
  // An empty list is the desktop itself. It has no parent to be asked through, so it is described
  // by its path, with `item` left unset.
  if (items->empty()) {
    subject.path = shell::desktop_path();
    return subject;
  }
  shell::ShellItem last = items->back();
  items->pop_back();
  auto parent = shell::walk(shell::Location{shell::Location::Kind::desktop, {}}, *items);
  if (!parent) return std::nullopt;
  subject.folder = last.is_folder();
  // Items without a path get their name instead. This has to come before the moves below, which
  // empty `parent` and `last`.
  subject.path = shell::item_path(*parent, last).value_or(shell::item_name(*parent, last, SHGDN_NORMAL));
  subject.parent = std::move(*parent);
  subject.item = std::move(last);
  return subject;
}

std::string type_name_of(const Subject& subject) {
  // Settled by kind first, since for these items `path` may be only a name.
  if (subject.item && subject.item->kind == shell::ItemKind::drives) return "System Folder";
  if (subject.item && subject.item->kind == shell::ItemKind::drive) return "Local Disk";
  return shell::type_name(subject.path, subject.folder);
}

std::string display_name_of(const Subject& subject) {
  if (subject.item) return shell::item_name(*subject.parent, *subject.item, SHGDN_NORMAL);
  // Trailing separators go first, or the cut after the last one would leave nothing: `C:\docs\`
  // becomes `C:\docs`, then `docs`.
  std::string_view name = subject.path;
  while (name.size() > 3 && (name.back() == '\\' || name.back() == '/')) name.remove_suffix(1);
  auto slash = name.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

ULONG attributes_of_subject(const Subject& subject) {
  if (subject.item) return shell::item_attributes(*subject.parent, *subject.item);
  DWORD error = ERROR_SUCCESS;
  // A plain path carries no parent, so it is turned into an item list and split as in
  // subject_of_list. A path that gives no items answers 0.
  auto items = shell::items_for_path(subject.path, &error);
  if (!items || items->empty()) return 0;
  shell::ShellItem last = items->back();
  items->pop_back();
  auto parent = shell::walk(shell::Location{shell::Location::Kind::desktop, {}}, *items);
  return parent ? shell::item_attributes(*parent, last) : 0;
}

shell::IconSource icon_source_of(const Subject& subject) {
  if (subject.item) return shell::icon_of_item(*subject.parent, *subject.item);
  return shell::icon_of_path(subject.path, subject.folder);
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD attributes, SHFILEINFOA* info, UINT info_size, UINT flags) {
  // The size is checked before anything is written, and a null `info` is allowed: the call then
  // only tells whether the thing could be resolved.
  if (path == nullptr || (info != nullptr && info_size < sizeof(SHFILEINFOA))) return 0;
  Subject subject;
  if (flags & SHGFI_PIDL) {
    // Under this flag the pointer is an item list and must not be read as text.
    auto from_list = subject_of_list(reinterpret_cast<LPCITEMIDLIST>(path));
    if (!from_list) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    subject = std::move(*from_list);
  } else if (flags & SHGFI_USEFILEATTRIBUTES) {
    // The disk is not consulted here: the path need not exist, and the caller's attributes alone
    // decide whether it counts as a folder.
    subject.path = path;
    subject.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  } else {
    DWORD error = ERROR_SUCCESS;
    auto host = to_host_path(path, &error);
    struct stat status {};
    if (!host || stat(host->c_str(), &status) != 0) {
      // A path that cannot be mapped keeps the mapping's error; a failing stat is reported as file
      // not found, whatever its errno.
      SetLastError(host ? ERROR_FILE_NOT_FOUND : error);
      return 0;
    }
    subject.path = path;
    subject.folder = S_ISDIR(status.st_mode);
  }
  if (info == nullptr) return 1;
  if (flags & SHGFI_DISPLAYNAME) set_field(info->szDisplayName, display_name_of(subject));
  if (flags & SHGFI_TYPENAME) set_field(info->szTypeName, type_name_of(subject));
  if (flags & SHGFI_ATTRIBUTES) info->dwAttributes = attributes_of_subject(subject);
  if (flags & (SHGFI_ICON | SHGFI_ICONLOCATION)) {
    shell::IconSource source = icon_source_of(subject);
    info->iIcon = source.index;
    // The module name goes into the same field as the display name, so it comes later and replaces
    // that name when both flags are given.
    if (flags & SHGFI_ICONLOCATION)
      set_field(info->szDisplayName, source.module.empty() ? std::string(shell::kBuiltinIconModule) : source.module);
    if (flags & SHGFI_ICON) {
      info->hIcon = shell::make_icon(source, GetSystemMetrics((flags & SHGFI_SMALLICON) ? SM_CXSMICON : SM_CXICON));
      // The call fails as a whole without an icon, though fields filled above keep their new
      // values.
      if (!info->hIcon) return 0;
    }
  }
  return 1;
}
