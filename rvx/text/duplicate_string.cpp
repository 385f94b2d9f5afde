/*
 * Copies a text into a string the caller keeps and counts its bytes: "ab" gives 3, null gives 1.
 */
#include "text/duplicate_string.h"

namespace rvx {

std::size_t DuplicateString(std::string& holder, const char* text) {
  holder.assign(text != nullptr ? text : "");
  return holder.size() + 1;
}

}  // namespace rvx
