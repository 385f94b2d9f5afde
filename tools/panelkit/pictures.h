#pragma once
// Pictures for the panel tools: picture files read as the library reads them, turned into what
// the panel takes (24-bit bitmaps, masks, window shapes); pictures and shapes written out as PNG
// files or summed up by size, format and fingerprint.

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

// The picture file as the library loads it; throws naming `where` and the file when it is
// missing or holds no picture (palette pictures load as masks only: faces and backgrounds are
// 24- or 32-bit pictures).
PictureRef LoadPicture(const std::filesystem::path& file, const std::string& where);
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

// Writes the picture as a PNG file; throws when it cannot.
void SavePng(IPixvertImage* picture, const std::filesystem::path& file);
// {"width", "height", "format", "sha1"} of the picture's pixels (rows from the top, no padding).
Json PictureSummary(IPixvertImage* picture);
// {"rectangles", "bounds", "sha1"} of a shape's rectangles.
Json ShapeSummary(const ctlkit::RegionData& shape);

}  // namespace panelkit
