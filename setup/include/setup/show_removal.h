// What the player's removal dialog lists and what its "Remove" does, apart from the dialog
// itself: the show lines with their shortcuts, and the removal of chosen shows with the content
// that only they used.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "setup/show_content.h"

namespace setup {

// A shortcut to a show: its target (upper case) and the link file's display path.
struct ShowLink {
  std::string target;
  std::string display;
};

// The shortcuts X:\NORV\CONTENT\SHOWS\*.LNK of the fixed drives whose target is a show, sorted
// by target (case ignored).
std::vector<ShowLink> ScanShowLinks();

// The dialog's state after loading: every show's content counted (dialog rule) and the lines of
// the shows it offers.
struct ShowCatalog {
  UseCountList counts;
  std::vector<std::string> lines;
  std::vector<ShowLink> links;
  std::optional<char> suite_drive;
};
// Loads the catalog; nullopt when `keep_going` stopped it.
std::optional<ShowCatalog> LoadShowCatalog(std::optional<char> suite_drive,
                                           const std::function<bool()>& keep_going = {});

// A list line ("X:\...\Shows\<name>" or "X:\...\Unpackaged\<folder>\<name>", maybe followed by
// a tab and the shortcut) turned back into its show's path; nullopt for a line of neither form.
std::optional<std::string> ShowPathOfLine(const std::string& line);

// Removes the shows of `lines` (which leave the catalog): content whose count falls to 0 is
// deleted, then each removed show that no remaining show names, with its shortcuts, and the
// empty folders left behind. The drive letters where something was deleted.
std::string RemoveShows(ShowCatalog& catalog, const std::vector<std::string>& lines);

}  // namespace setup
