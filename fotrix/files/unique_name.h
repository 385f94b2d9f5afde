// Numbered names for files that must not replace another: "Beach.bmp", then "Beach(0002).bmp",
// "Beach(0003).bmp", ...
#pragma once

#include <string>

namespace fotrix {

// Leaves `path` as it is when no file has that name; otherwise gives it the first free number
// from 2 up, put after the name (a name that already ends in a number in brackets is numbered
// afresh). False, with `path` unchanged, when the path is too long or no number is free.
bool MakeUniqueName(std::string& path);

}  // namespace fotrix
