// The orders of a listing: first-character groups, name, size, type and date, each ascending or
// reversed, with the folders of a file-system listing kept in front.
#pragma once

#include "listing/item_list.h"

namespace rvx {

// The order a fresh listing gets. `items` is in bucket order (ItemBuckets::Join); mode 0 keeps
// it, mode 1 sorts every first-character group by name (the reverse flag reverses only inside
// the groups), modes 2 to 4 sort the folders and the files apart.
void SortListing(ItemRecords& items, LONG mode, bool reverse);

// The order after a change of mode or direction: the folders and the files are sorted apart,
// modes 0 and 1 by name.
void ResortListing(ItemRecords& items, LONG mode, bool reverse);

}  // namespace rvx
