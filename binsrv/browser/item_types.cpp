/*
 * Finds an item's type from the end of its name with a linear search through a fixed table.
 * classify_item settles folders first, then tries an extension of 3 or 4 characters, then two
 * longer suffixes, and gives kUnknown to whatever is left.
 */
#include "browser/item_types.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace binsrv {

namespace {

// The extension is held in lower case and without its dot, because the lookup compares it byte for
// byte with the lowered tail.
struct TypeEntry {
  std::string_view extension;
  ItemType type;
};

// The two flags are pictureType and piconMayExist, in that order. Only kImage sets the first, so
// the table's avi, mov and mpg count as pictures too.
constexpr ItemType kImage{ClassPicture::image, true, true};
constexpr ItemType kMusic{ClassPicture::music, false, false};
constexpr ItemType kAudio{ClassPicture::audio, false, false};
constexpr ItemType kShowNoPicon{ClassPicture::show, false, false};
constexpr ItemType kShow{ClassPicture::show, false, true};
constexpr ItemType kRjv{ClassPicture::rjv, false, true};
constexpr ItemType kUnknown{ClassPicture::unknown, false, true};

// A new entry needs 3 or 4 characters; classify_item never looks up a tail of another length here.
constexpr std::array kTable = {
    TypeEntry{"tga", kImage},  TypeEntry{"dib", kImage},  TypeEntry{"pic", kImage},  TypeEntry{"psd", kImage},
    TypeEntry{"jpe", kImage},  TypeEntry{"gif", kImage},  TypeEntry{"emf", kImage},  TypeEntry{"png", kImage},
    TypeEntry{"mpg", kImage},  TypeEntry{"jfi", kImage},  TypeEntry{"pct", kImage},  TypeEntry{"rgb", kImage},
    TypeEntry{"pcc", kImage},  TypeEntry{"rle", kImage},  TypeEntry{"iff", kImage},  TypeEntry{"tif", kImage},
    TypeEntry{"wmf", kImage},  TypeEntry{"img", kImage},  TypeEntry{"jpg", kImage},  TypeEntry{"wpg", kImage},
    TypeEntry{"sgi", kImage},  TypeEntry{"avi", kImage},  TypeEntry{"bmp", kImage},  TypeEntry{"ras", kImage},
    TypeEntry{"mov", kImage},  TypeEntry{"pcx", kImage},  TypeEntry{"mfs", kImage},  TypeEntry{"rgba", kImage},
    TypeEntry{"tiff", kImage}, TypeEntry{"jfif", kImage}, TypeEntry{"jpeg", kImage}, TypeEntry{"pict", kImage},
    TypeEntry{"mid", kMusic},  TypeEntry{"mod", kMusic},  TypeEntry{"s3m", kMusic},  TypeEntry{"wav", kAudio},
    TypeEntry{"shw", kShowNoPicon}, TypeEntry{"tlv", kShow}, TypeEntry{"vdf", kRjv}, TypeEntry{"wgi", kRjv},
    TypeEntry{"pnl", kRjv},    TypeEntry{"lcp", kRjv},    TypeEntry{"mwq", kRjv},    TypeEntry{"ccs", kRjv},
    TypeEntry{"cks", kRjv},    TypeEntry{"rjv", kRjv},    TypeEntry{"sav", kRjv},    TypeEntry{"mfx", kRjv},
    TypeEntry{"601", kRjv},    TypeEntry{"src", kRjv},    TypeEntry{"vbk", kRjv},    TypeEntry{"vtm", kRjv},
    TypeEntry{"vov", kRjv},    TypeEntry{"mqz", kRjv},    TypeEntry{"lnk", kUnknown},
};

// Sets bit 0x20 in each byte: "JPG" becomes "jpg", while digits and the dot already have the bit.
// Other bytes may change ('_' becomes 0x7F), so the result serves for comparing only.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(c | 0x20); });
  return out;
}

}  // namespace

ItemType classify_item(std::string_view name, bool folder) {
  if (folder) return {ClassPicture::folder, false, true};
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view tail = name.substr(dot + 1);
    if (tail.size() == 3 || tail.size() == 4) {
      const std::string extension = lower(tail);
      for (const TypeEntry& entry : kTable)
        if (entry.extension == extension) return entry.type;
    }
    // These suffixes keep their dot and are too long for the table's length test.
    const std::string suffix = lower(name.substr(dot));
    if (suffix == ".color" || suffix == ".norvout") return kRjv;
  }
  // Reached by a name without a dot, and by one like "a.tar.gz", whose tail "gz" is too short for
  // the table.
  return kUnknown;
}

}  // namespace binsrv
