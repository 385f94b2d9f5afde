#pragma once
// Pictures for the panel tools: picture files read as the library reads them, turned into what
// the panel takes (24-bit bitmaps, masks, window shapes); pictures and shapes written out as PNG
// files (masks as 8-bit ones) or summed up by size, format and fingerprint.

#include <filesystem>
#include <memory>
#include <string>

#include "ctlkit/com_ref.h"
#include "ctlkit/region.h"
#include "design_classes.h"
#include "foundation/dib.h"
#include "pixvert/image.h"

namespace panelkit {

using PictureRef = ctlkit::ComRef<IPixvertImage>;

// The picture library's 8-bit one-component pictures, which the controls use as masks.
inline constexpr DWORD kMaskFormat = 0x1;

// What a picture is for: a face, background, look or colour source shows its colours; a control's
// content picture is a mask (its 8-bit one-component form is kept).
enum class PictureUse { colours, mask };

struct TakenPicture {
  PictureRef picture;
  // The picture is what the controls' own loader makes of the file; false when the tool read it
  // otherwise (a palette or grey picture that loader gives as a mask, taken for its colours, or
  // a picture that loader does not read), so that the panel must be given this picture itself.
  bool as_loaded = true;
};

// The picture file as the panel will hold it for `use`: as the controls' loader reads it, except
// that a picture it gives as a mask, or does not read at all, is read at 24 bits where colours
// are wanted (and where a mask is wanted but that loader reads nothing). Throws naming `where`
// and the file when it is missing or holds no picture the picture library can read.
TakenPicture TakePicture(const std::filesystem::path& file, PictureUse use, const std::string& where);
// A mask: any picture file, its pixels' brightness as 8 bits; throws.
std::unique_ptr<Dib> LoadMask(const std::filesystem::path& file, const std::string& where);
// The picture at another pixel format (the same picture when it has it already); throws.
PictureRef AtFormat(IPixvertImage* picture, DWORD format, const std::string& where);
// A 24-bit copy of the picture.
std::unique_ptr<Dib> Copy24(IPixvertImage* picture, const std::string& where);
// The window shape of a mask: its pixels of 128 and above.
ctlkit::RegionData ShapeOfMask(const Dib& mask, const std::string& where);

// A picture object holding the bitmap's pixels: 24 bits, or for an 8-bit mask the picture
// library's one-component form.
PictureRef PictureOfDib(const Dib& bitmap);
// A shape drawn as a black and white picture of that size, white inside.
PictureRef PictureOfShape(const ctlkit::RegionData& shape, LONG width, LONG height);

// Writes the picture as a PNG file (an 8-bit one-component mask as an 8-bit grey or palette PNG,
// which the controls' loader reads back as the same mask); throws when it cannot.
void SavePng(IPixvertImage* picture, const std::filesystem::path& file);
// {"width", "height", "format", "sha1"} of the picture's pixels (rows from the top, no padding).
Json PictureSummary(IPixvertImage* picture);
// {"rectangles", "bounds", "sha1"} of a shape's rectangles.
Json ShapeSummary(const ctlkit::RegionData& shape);

}  // namespace panelkit
