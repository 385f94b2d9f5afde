// How the browser types an item by its name: which of the class pictures it shows until its picon
// comes, whether it counts as a picture, and whether a picon may exist for it.
#pragma once

#include <string_view>

namespace binsrv {

// The class pictures, in the order the browser keeps them.
enum class ClassPicture { image = 0, folder, unknown, link, music, audio, rjv, show };

struct ItemType {
  ClassPicture picture;
  bool pictureType;   // typed as an image
  bool piconMayExist;
};

// Folder items are never typed by extension; the extension is the 3 or 4 characters after the
// last ".", compared without case.
ItemType classify_item(std::string_view name, bool folder);

}  // namespace binsrv
