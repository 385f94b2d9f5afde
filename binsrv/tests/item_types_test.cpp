// The browser's typing of items by name: the class picture, the picture type and whether a picon
// may exist, for the type table's kinds, upper-case and four-letter extensions, the names that
// are rjv files by a longer suffix, and folder items, which are never typed by extension.
#include <gtest/gtest.h>

#include "browser/item_types.h"

namespace binsrv {
namespace {

TEST(ItemTypes, ByNameAndFolder) {
  struct Case {
    const char* name;
    bool folder;
    ClassPicture picture;
    bool pictureType;
    bool piconMayExist;
  };
  const Case cases[] = {
      {"photo.JPG", false, ClassPicture::image, true, true},  {"x.TIFF", false, ClassPicture::image, true, true},
      {"song.MID", false, ClassPicture::music, false, false}, {"take.wav", false, ClassPicture::audio, false, false},
      {"clip.tlv", false, ClassPicture::show, false, true},   {"old.shw", false, ClassPicture::show, false, false},
      {"notes.txt", false, ClassPicture::unknown, false, true}, {"a.color", false, ClassPicture::rjv, false, true},
      {"b.NorvOut", false, ClassPicture::rjv, false, true},   {"x.lcp", false, ClassPicture::rjv, false, true},
      {"pics.tga", true, ClassPicture::folder, false, true},  {"noext", false, ClassPicture::unknown, false, true},
      {"a.jpegs", false, ClassPicture::unknown, false, true}, {"short.lnk", false, ClassPicture::unknown, false, true},
  };
  for (const Case& c : cases) {
    const ItemType type = classify_item(c.name, c.folder);
    EXPECT_EQ(type.picture, c.picture) << c.name;
    EXPECT_EQ(type.pictureType, c.pictureType) << c.name;
    EXPECT_EQ(type.piconMayExist, c.piconMayExist) << c.name;
  }
}

}  // namespace
}  // namespace binsrv
