// After a show is unpacked: the content folder recorded in the registry, and a shortcut to the
// show beside the other shows' shortcuts.
#pragma once

#include <string>

namespace selfopener {

// Writes HKLM "SOFTWARE\Norv\Wexlo" "Content" ("X:\Norv\Content" on the player folder's drive)
// when it is missing, then makes the show's shortcut on the content drive. Answers the
// shortcut's path, empty when none could be made (which nobody is told of).
std::string RegisterShow(const std::string& player_folder, const std::string& unpack_folder,
                         const std::string& show_name, const std::string& show_path);

// Saves a shortcut to `target` as `folder`\`show_name`.tlv.lnk, or as the first free
// "`show_name` (N).tlv.lnk" (N from 2) when a shortcut of that name leads to another show.
// A shortcut of that name to the same show is overwritten. Answers its path, empty on failure.
std::string CreateShowShortcut(const std::string& folder, const std::string& show_name, const std::string& target,
                               const std::string& icon, const std::string& working_folder);

}  // namespace selfopener
