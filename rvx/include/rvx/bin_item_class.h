// How the bin browser tells its items apart: the extension code made from the end of a name, and
// the class an item has by that code (or as a folder or a shell namespace item). The class
// decides the item's first picture, whether a picon is made for it and whether it stays when
// only pictures are shown. Hosts and tools may classify names the same way.
#pragma once

#include <array>
#include <string_view>

#include "win/types.h"

namespace rvx {

// The code of up to four characters, first character in the low byte, each with bit 0x20 set.
constexpr DWORD MakeExtensionCode(std::string_view letters) {
  DWORD code = 0;
  for (std::size_t i = 0; i < letters.size() && i < 4; ++i) {
    code |= DWORD(static_cast<unsigned char>(letters[i]) | 0x20u) << (8 * i);
  }
  return code;
}

// The last three characters when the fourth from the end is ".", else the last four; a shell
// item always takes its last three. A shorter name gives the characters it has.
constexpr DWORD ExtensionCode(std::string_view name, bool shellItem) {
  const bool dotBeforeThree = name.size() >= 4 && name[name.size() - 4] == '.';
  const std::size_t count = (shellItem || dotBeforeThree) ? 3 : 4;
  const std::size_t take = name.size() < count ? name.size() : count;
  return MakeExtensionCode(name.substr(name.size() - take));
}

enum class ItemClass { Image, System, Music, Audio, Show, ShowFile, Container, Folder, Shell, Other };

namespace detail {

struct ExtensionClass {
  DWORD code;
  ItemClass itemClass;
};

constexpr ExtensionClass Entry(std::string_view letters, ItemClass itemClass) {
  return {MakeExtensionCode(letters), itemClass};
}

constexpr std::array kExtensionClasses{
    Entry("rgb", ItemClass::Image),     Entry("tga", ItemClass::Image),     Entry("pcc", ItemClass::Image),
    Entry("dib", ItemClass::Image),     Entry("psd", ItemClass::Image),     Entry("iff", ItemClass::Image),
    Entry("emf", ItemClass::Image),     Entry("tif", ItemClass::Image),     Entry("png", ItemClass::Image),
    Entry("jfi", ItemClass::Image),     Entry("jpg", ItemClass::Image),     Entry("jpe", ItemClass::Image),
    Entry("wpg", ItemClass::Image),     Entry("wmf", ItemClass::Image),     Entry("rle", ItemClass::Image),
    Entry("pic", ItemClass::Image),     Entry("sgi", ItemClass::Image),     Entry("bmp", ItemClass::Image),
    Entry("ras", ItemClass::Image),     Entry("mfs", ItemClass::Image),     Entry("pct", ItemClass::Image),
    Entry("pcx", ItemClass::Image),     Entry("rgba", ItemClass::Image),    Entry("tiff", ItemClass::Image),
    Entry("jfif", ItemClass::Image),    Entry("jpeg", ItemClass::Image),    Entry("pict", ItemClass::Image),
    Entry("doc", ItemClass::System),    Entry("exe", ItemClass::System),    Entry("rtf", ItemClass::System),
    Entry("avi", ItemClass::System),    Entry("wri", ItemClass::System),    Entry("dll", ItemClass::System),
    Entry("lnk", ItemClass::System),    Entry("txt", ItemClass::System),    Entry("mpg", ItemClass::System),
    Entry("mid", ItemClass::Music),     Entry("mod", ItemClass::Music),     Entry("s3m", ItemClass::Music),
    Entry("wav", ItemClass::Audio),     Entry("shw", ItemClass::Show),      Entry("tlv", ItemClass::ShowFile),
    Entry("src", ItemClass::Container), Entry("pnl", ItemClass::Container), Entry("rjv", ItemClass::Container),
    Entry("mfx", ItemClass::Container), Entry("qvd", ItemClass::Container), Entry("zjm", ItemClass::Container),
    Entry("kyb", ItemClass::Container), Entry("wqz", ItemClass::Container), Entry("xuk", ItemClass::Container),
    Entry("hvz", ItemClass::Container),
};

constexpr std::array<std::string_view, 10> kClassNames{"image",    "system",    "music",  "audio", "show",
                                                       "showfile", "container", "folder", "shell", "other"};

}  // namespace detail

// A shell namespace item is of its own class, a folder next; every other item by its code.
constexpr ItemClass ClassOfCode(DWORD extension, bool folder, bool shellItem) {
  if (shellItem) return ItemClass::Shell;
  if (folder) return ItemClass::Folder;
  for (const detail::ExtensionClass& known : detail::kExtensionClasses) {
    if (known.code == extension) return known.itemClass;
  }
  return ItemClass::Other;
}

// The class's name as the tools print it ("image", "showfile", ...).
constexpr std::string_view ClassName(ItemClass itemClass) { return detail::kClassNames[std::size_t(itemClass)]; }

}  // namespace rvx
