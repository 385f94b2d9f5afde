// Listing a file-system folder into item records: every entry but "." and "..", with its name,
// whole size, last-write time, attribute bytes and (for files) extension code.
#pragma once

#include <string>

#include "listing/item_list.h"

namespace rvx {

struct FolderListing {
  ItemRecords items;  // bucket order: folders first, then by first character
  LONG folderCount = 0;
};

// `folder` ends with "\". BIN_E_LIST_FOLDER when it cannot be listed, BIN_E_OUT_OF_MEMORY when
// a record cannot be made; `listing` is then left as it was.
HRESULT ListFolder(const std::string& folder, FolderListing& listing);

}  // namespace rvx
