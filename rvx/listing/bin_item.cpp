/*
 * Turns the Win32 attribute word of a listed entry into separate flags, testing one mask per flag,
 * so bits without a field in the record are dropped.
 */
#include "listing/bin_item.h"

#include "win/file.h"

namespace rvx {

ItemAttributes AttributesFromBits(DWORD bits) {
  ItemAttributes attributes;
  attributes.archive = (bits & FILE_ATTRIBUTE_ARCHIVE) != 0;
  attributes.compressed = (bits & FILE_ATTRIBUTE_COMPRESSED) != 0;
  attributes.folder = (bits & FILE_ATTRIBUTE_DIRECTORY) != 0;
  attributes.hidden = (bits & FILE_ATTRIBUTE_HIDDEN) != 0;
  // Windows documents this bit as valid only on its own.
  attributes.normal = (bits & FILE_ATTRIBUTE_NORMAL) != 0;
  attributes.offline = (bits & FILE_ATTRIBUTE_OFFLINE) != 0;
  attributes.readOnly = (bits & FILE_ATTRIBUTE_READONLY) != 0;
  attributes.system = (bits & FILE_ATTRIBUTE_SYSTEM) != 0;
  attributes.temporary = (bits & FILE_ATTRIBUTE_TEMPORARY) != 0;
  return attributes;
}

}  // namespace rvx
