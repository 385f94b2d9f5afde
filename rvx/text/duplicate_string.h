// The library's owned texts: a holder takes a copy of a text, a null text reading as empty.
#pragma once

#include <cstddef>
#include <string>

namespace rvx {

// Replaces the holder's text with a copy of `text` (null: the empty text) and returns the bytes
// the copy takes with its terminating zero.
std::size_t DuplicateString(std::string& holder, const char* text);

}  // namespace rvx
