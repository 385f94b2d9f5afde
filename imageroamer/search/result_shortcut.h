// One shortcut in the search's results folder to a picture that was found: named after the
// picture without its extension, with "(2)", "(3)" ... when another picture of that name has a
// shortcut there already, and written again when the shortcut of that name leads to this picture.
#pragma once

#include <string>

namespace imageroamer {

// 0, or -1 when the shortcut cannot be made or saved.
int MakeResultShortcut(const std::string& picture, const std::string& results);

}  // namespace imageroamer
