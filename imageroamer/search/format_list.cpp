/*
 * Turns the search panel's format mask into the list of file extensions to look for, and tidies
 * the folder texts. The order of the table fixes the meaning of the mask's bits, so moving a row
 * changes what a stored mask selects.
 */
#include "search/format_list.h"

namespace imageroamer {

const SearchFormat kSearchFormats[kSearchFormatCount] = {
    {".mfs", ".MFS Marvane FrameStore"},
    {".jpg", ".JPG Joint Photography Experts Group"},
    {".bmp", ".BMP Window Bitmap"},
    {".pcx", ".PCX PC Paintbrush"},
    {".tif", ".TIF Tagged image File"},
    {".png", ".PNG Portable NetGraphics"},
    {".iff", ".IFF Interchange file Format"},
    {".tga", ".TGA Targa Still"},
    {".pct", ".PCT MacIntosh"},
    {".pic", ".PIC MacIntosh,SoftImage,Pictor PC Paint"},
    {".psd", ".PSD Adobe PhotoShop"},
    {".wmf", ".WMF Windows Metafile"},
    {".wpg", ".WPG WordPerfect Graphic"},
    {".sgi", ".SGI Silicon Graphics Image"},
};

// Mask 6 has bits 1 and 2 set and gives ".jpeg", ".jpg", ".bmp". Bits from 14 up are ignored, and
// mask 0 gives an empty list.
std::vector<std::string> ExtensionsFromMask(std::uint32_t mask) {
  std::vector<std::string> list;
  for (int row = 0; row < kSearchFormatCount; ++row) {
    if ((mask & (std::uint32_t{1} << row)) == 0) continue;
    if (row == 1) list.emplace_back(".jpeg");
    list.emplace_back(kSearchFormats[row].button);
  }
  return list;
}

// The same fifteen extensions as a full mask, in another order; a new row has to be added here
// too.
std::vector<std::string> DefaultExtensions() {
  return {".bmp", ".jpg", ".jpeg", ".pcx", ".tif", ".png", ".iff", ".mfs",
          ".tga", ".pct", ".pic", ".psd", ".wmf", ".wpg", ".sgi"};
}

std::string WithoutTrailingBackslashes(std::string text) {
  while (text.size() > 1 && text.back() == '\\') text.pop_back();
  return text;
}

}  // namespace imageroamer
