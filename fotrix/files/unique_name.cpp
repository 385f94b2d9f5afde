/*
 * Tries numbered variants of a path until one names no existing file; it creates nothing, so the
 * name is known to be free only at the moment of the check.
 */
#include "files/unique_name.h"

#include <cctype>
#include <cstdio>

#include "files/path_parts.h"
#include "win/types.h"

namespace fotrix {
namespace {

// Numbers tried before giving up: far more than a folder holds of one name.
constexpr unsigned kLastNumber = 999999;

}  // namespace

bool MakeUniqueName(std::string& path) {
  if (path.size() >= MAX_PATH) return false;
  PathParts parts = PathParts::Split(path);
  const std::string& name = parts.name;
  if (name.size() >= 2 && name.back() == ')' && std::isdigit(static_cast<unsigned char>(name[name.size() - 2]))) {
    const std::size_t open = name.rfind('(');
    // Cuts an old number, so a taken "Beach(0002).bmp" is numbered again from "Beach". A name that
    // starts with its bracket, such as "(12)", is kept whole.
    if (open != std::string::npos && open > 0) parts.name.resize(open);
  }
  if (!PathExists(path)) return true;
  for (unsigned n = 2; n <= kLastNumber; ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "(%04u)", n);
    std::string candidate = parts.WithSuffix(number);
    if (candidate.size() >= MAX_PATH) return false;
    if (!PathExists(candidate)) {
      path = std::move(candidate);
      return true;
    }
  }
  return false;
}

}  // namespace fotrix
