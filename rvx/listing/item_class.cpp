#include "listing/item_class.h"

#include <algorithm>
#include <array>

#include "listing/bin_item.h"
#include "listing/extension_code.h"

namespace rvx {

namespace {

struct ExtensionClass {
  DWORD code;
  ItemClass itemClass;
};

constexpr ExtensionClass entry(std::string_view letters, ItemClass itemClass) {
  return {MakeExtensionCode(letters), itemClass};
}

constexpr std::array kExtensions{
    entry("rgb", ItemClass::Image),      entry("tga", ItemClass::Image),      entry("pcc", ItemClass::Image),
    entry("dib", ItemClass::Image),      entry("psd", ItemClass::Image),      entry("iff", ItemClass::Image),
    entry("emf", ItemClass::Image),      entry("tif", ItemClass::Image),      entry("png", ItemClass::Image),
    entry("jfi", ItemClass::Image),      entry("jpg", ItemClass::Image),      entry("jpe", ItemClass::Image),
    entry("wpg", ItemClass::Image),      entry("wmf", ItemClass::Image),      entry("rle", ItemClass::Image),
    entry("pic", ItemClass::Image),      entry("sgi", ItemClass::Image),      entry("bmp", ItemClass::Image),
    entry("ras", ItemClass::Image),      entry("mfs", ItemClass::Image),      entry("pct", ItemClass::Image),
    entry("pcx", ItemClass::Image),      entry("rgba", ItemClass::Image),     entry("tiff", ItemClass::Image),
    entry("jfif", ItemClass::Image),     entry("jpeg", ItemClass::Image),     entry("pict", ItemClass::Image),
    entry("doc", ItemClass::System),     entry("exe", ItemClass::System),     entry("rtf", ItemClass::System),
    entry("avi", ItemClass::System),     entry("wri", ItemClass::System),     entry("dll", ItemClass::System),
    entry("lnk", ItemClass::System),     entry("txt", ItemClass::System),     entry("mpg", ItemClass::System),
    entry("mid", ItemClass::Music),      entry("mod", ItemClass::Music),      entry("s3m", ItemClass::Music),
    entry("wav", ItemClass::Audio),      entry("shw", ItemClass::Show),       entry("tlv", ItemClass::ShowFile),
    entry("src", ItemClass::Container),  entry("pnl", ItemClass::Container),  entry("rjv", ItemClass::Container),
    entry("mfx", ItemClass::Container),  entry("qvd", ItemClass::Container),  entry("zjm", ItemClass::Container),
    entry("kyb", ItemClass::Container),  entry("wqz", ItemClass::Container),  entry("xuk", ItemClass::Container),
    entry("hvz", ItemClass::Container),
};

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

constexpr std::array<std::string_view, 10> kClassNames{"image",     "system", "music",  "audio", "show",
                                                        "showfile", "container", "folder", "shell", "other"};

constexpr std::array<std::string_view, 8> kPictureNames{"image", "folder", "unknown", "link",
                                                        "music", "audio",  "rjv",     "show"};

}  // namespace

std::string_view ClassPictureName(ClassPicture picture) { return kPictureNames[std::size_t(picture)]; }

ItemClass ClassOf(const BinItem& item) {
  if (item.shellItem) return ItemClass::Shell;
  if (item.attributes.folder) return ItemClass::Folder;
  const auto found = std::find_if(kExtensions.begin(), kExtensions.end(),
                                  [&](const ExtensionClass& known) { return known.code == item.extension; });
  return found == kExtensions.end() ? ItemClass::Other : found->itemClass;
}

const ClassRule& RuleOf(ItemClass itemClass) { return kRules[std::size_t(itemClass)]; }

std::string_view ClassName(ItemClass itemClass) { return kClassNames[std::size_t(itemClass)]; }

void ClassifyItem(BinItem& item, bool picturesOnly, const ItemFilter& filter) {
  const ItemClass itemClass = ClassOf(item);
  const ClassRule& rule = RuleOf(itemClass);
  item.pictureFile = rule.pictureFile;
  item.frameWanted = rule.frame;
  item.piconWanted = rule.piconWanted;
  item.nameBandWanted = true;
  item.visible = !picturesOnly || rule.keptWhenPicturesOnly;
  if (item.visible && itemClass != ItemClass::Folder && filter.routine != nullptr &&
      filter.routine(&item, filter.value) != 0) {
    item.visible = false;
  }
}

}  // namespace rvx
