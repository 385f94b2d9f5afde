// Classification of an item by its extension code: which picture it starts with, whether a picon
// is wanted for it, and whether it stays when only pictures are shown.
#pragma once

#include <string_view>

#include "rvx/bin_item_class.h"
#include "rvx/ibin_browser.h"
#include "win/types.h"

namespace rvx {

// The look's class pictures, in the browser's slot order.
enum class ClassPicture { Image, Folder, Unknown, Link, Music, Audio, Rjv, Show, Count };
// The stream names of the class pictures in a look file, by ClassPicture.
std::string_view ClassPictureName(ClassPicture picture);

struct ClassRule {
  bool placeholder;           // a grey placeholder rather than a copy of a class picture
  ClassPicture picture;       // which class picture to copy when not a placeholder
  bool piconWanted;
  bool pictureFile;
  bool frame;
  bool keptWhenPicturesOnly;
};

ItemClass ClassOf(const BinItem& item);
const ClassRule& RuleOf(ItemClass itemClass);

// What hides a non-folder item beside the pictures-only rule.
struct ItemFilter {
  BinFilter routine = nullptr;
  LONG_PTR value = 0;
};

// Sets the item's class bytes: picture file, frame, visible, picon and name band wanted. The
// picture itself is the caller's to make from the rule.
void ClassifyItem(BinItem& item, bool picturesOnly, const ItemFilter& filter);

}  // namespace rvx
