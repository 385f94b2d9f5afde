// The skins a user may switch the capture UI to: the panel files in the install folder's
// "Panels" folder, but for help panels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fotrix {

// Whether the file is a panel file: a compound file that opens for reading. A file whose
// "SPVersion" stream holds another version than `version` is not one; a file without that stream
// is.
bool IsPanelFile(const std::string& path, std::uint32_t version);

// The names (without ".PNL") of the panel files of version 1 in `install_folder` + "Panels\",
// leaving out those whose names begin with "help" in any case, in the order the folder lists them.
// `install_folder` ends with a backslash.
std::vector<std::string> ListPanelChoices(const std::string& install_folder);

}  // namespace fotrix
