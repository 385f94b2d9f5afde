// Path rules the show file and the content files share.
#pragma once

#include <string>

namespace tellarion {

// Resolves a name from a show or content file against a drive ("C:" or empty) and a folder
// text ending in a separator. False for no name, or a result too long for a path.
bool ResolveAgainst(const std::string& base_drive, const std::string& base_dir, const char* name, std::string* out);

}  // namespace tellarion
