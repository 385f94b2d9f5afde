/*
 * Takes the last three or four bytes of a name as the text of its code.
 */
#include "listing/extension_code.h"

namespace rvx {

DWORD ExtensionCode(std::string_view name, bool shellItem) {
  // "a.jpg" gives "jpg", "a.jpeg" gives "jpeg", "ab" gives "ab".
  const bool dotBeforeThree = name.size() >= 4 && name[name.size() - 4] == '.';
  const std::size_t count = (shellItem || dotBeforeThree) ? 3 : 4;
  const std::size_t take = name.size() < count ? name.size() : count;
  return MakeExtensionCode(name.substr(name.size() - take));
}

}  // namespace rvx
