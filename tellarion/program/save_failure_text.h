// What the user is told when a show is not saved: the file it was to be, and why not, in words
// the user can act on, never a bare error number.
#pragma once

#include <string>

namespace tellarion::app {

// A name typed for the show that makes no usable path: the folder it would go to and the whole
// path's length.
std::string NameTooLongText(const std::string& typed, const std::string& folder, std::size_t path_length);

}  // namespace tellarion::app
