/*
 * Finds an item's class from its extension code and its folder and shell flags, then looks up that
 * class's row in a fixed table to set the item's display flags. The code and both flags must
 * therefore be filled in before ClassifyItem runs.
 */
#include "listing/item_class.h"

#include <array>

#include "listing/bin_item.h"
#include "listing/extension_code.h"

namespace rvx {

namespace {

// By ItemClass: placeholder, picture, picon wanted, picture file, frame, kept when pictures only.
constexpr std::array<ClassRule, 10> kRules{{
    {false, ClassPicture::Image, true, true, true, true},        // image
    {true, ClassPicture::Unknown, true, false, false, false},    // system icon
    {false, ClassPicture::Music, false, false, false, false},    // music
    {false, ClassPicture::Audio, false, false, false, false},    // audio
    {false, ClassPicture::Show, false, false, false, false},     // show
    {false, ClassPicture::Show, true, false, false, false},      // show file
    {false, ClassPicture::Rjv, true, false, false, false},       // container
    {false, ClassPicture::Folder, false, false, false, true},    // folder
    {true, ClassPicture::Unknown, true, false, true, true},      // shell item
    {false, ClassPicture::Unknown, false, false, false, false},  // other
}};

// Indexed by ClassPicture, so the order must follow the enum.
constexpr std::array<std::string_view, 8> kPictureNames{"image", "folder", "unknown", "link",
                                                        "music", "audio",  "rjv",     "show"};

}  // namespace

std::string_view ClassPictureName(ClassPicture picture) { return kPictureNames[std::size_t(picture)]; }

ItemClass ClassOf(const BinItem& item) { return ClassOfCode(item.extension, item.attributes.folder, item.shellItem); }

// The class value is the row number, so a new ItemClass needs its row in kRules at the same
// position.
const ClassRule& RuleOf(ItemClass itemClass) { return kRules[std::size_t(itemClass)]; }

void ClassifyItem(BinItem& item, bool picturesOnly, const ItemFilter& filter) {
  const ItemClass itemClass = ClassOf(item);
  const ClassRule& rule = RuleOf(itemClass);
  item.pictureFile = rule.pictureFile;
  item.frameWanted = rule.frame;
  item.piconWanted = rule.piconWanted;
  item.nameBandWanted = true;
  item.visible = !picturesOnly || rule.keptWhenPicturesOnly;
  // The filter is asked last, so its routine sees the flags set above, and only for items still
  // visible; nonzero hides the item. With pictures only, a music item is already hidden here and
  // never reaches it.
  if (item.visible && itemClass != ItemClass::Folder && filter.routine != nullptr &&
      filter.routine(&item, filter.value) != 0) {
    item.visible = false;
  }
}

}  // namespace rvx
