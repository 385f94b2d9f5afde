// A long path shortened to fit a width: the root, the first folder and the file name stay, and
// the folders in between give way from the left, the first of them becoming "...".
#pragma once

#include <string>

namespace tellarion::app {

// The text measured with the screen's current font; a path of fewer than three levels below its
// root is returned as it is, whatever its width.
std::string AbbreviatePath(const std::string& path, int max_width);

}  // namespace tellarion::app
