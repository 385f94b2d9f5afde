// Reading, converting, writing and summing up the tools' pictures.
#include "pictures.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "ctlkit/classes.h"
#include "ctlkit/picture_file.h"
#include "norv/host_temporary_file.h"
#include "pixvert/ids.h"
#include "pixvert/manager.h"
#include "sha1.h"
#include "win/com.h"

namespace panelkit {
namespace {

// Reads picture files into picture objects or plain bitmaps, and turns those back into PNG files
// or JSON summaries. Pixel access goes through RecordOf, which throws unless a picture has a
// header and bits, and RowBytes, which gives the distance between stored rows. Dib rows count from
// the top, while a picture with a positive biHeight stores its bottom row first, so code that
// moves rows between them turns the index.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw std::runtime_error(where + ": " + what); }

const SNorvBitMap& RecordOf(IPixvertImage* picture) {
  SNorvBitMap* map = nullptr;
  if (picture == nullptr || FAILED(picture->GetSNorvBitMap(&map)) || map == nullptr || map->header == nullptr ||
      map->bits == nullptr) {
    throw std::runtime_error("a picture without pixels");
  }
  return *map;
}

// Stored rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, and (120 + 31) /
// 32 * 4 gives 16 bytes for 15 bytes of pixels.
std::size_t RowBytes(const BITMAPINFOHEADER& header) {
  return (std::size_t(header.biWidth) * std::size_t(header.biBitCount) + 31) / 32 * 4;
}

ctlkit::ComRef<IPixvertManager> Manager() {
  ctlkit::ComRef<IPixvertManager> manager;
  if (FAILED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager2,
                              manager.put_void())) ||
      !manager) {
    throw std::runtime_error("the picture library cannot be reached");
  }
  return manager;
}

PictureRef NewPicture(LONG width, LONG height, DWORD format) {
  PictureRef picture;
  if (FAILED(ctlkit::CreateObjectByClass(CLSID_PixImage, IID_IPixvertImage, picture.put_void())) || !picture ||
      FAILED(picture->Create(width, height, format))) {
    throw std::runtime_error("the picture library cannot make a picture");
  }
  return picture;
}

}  // namespace

TakenPicture TakePicture(const std::filesystem::path& file, PictureUse use, const std::string& where) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) Fail(where, "missing file " + file.string());
  PictureRef loaded(ctlkit::LoadPictureFile(file.string().c_str(), nullptr));
  const bool mask = loaded && RecordOf(loaded.get()).pixelFormat == kMaskFormat;
  // A palette file that the loader gives as a mask returns here when a mask is wanted; for colours
  // it falls through to the 24-bit read and comes back with as_loaded false.
  if (loaded && (use == PictureUse::mask || !mask)) return {std::move(loaded), true};
  // The controls' loader gives palette and grey pictures as masks and reads no picture of some
  // depths: for its colours the tool reads the picture at 24 bits.
  PictureRef colours;
  const HRESULT hr = Manager()->LoadFile2(file.string().c_str(), ctlkit::kBitmapRgb24, colours.put(), nullptr, nullptr);
  if (SUCCEEDED(hr) && colours) return {std::move(colours), false};
  // The 24-bit read has failed by now, and the file's header is asked for only to word the error,
  // which names the stored pixel format if one is known.
  const ctlkit::ComRef<IPixvertManager> manager = Manager();
  BITMAPINFOHEADER header{};
  DWORD stored = 0;
  if (FAILED(manager->GetFileInfo(file.string().c_str(), &header, &stored)))
    Fail(where, "no picture in " + file.string() + " (no picture format knows it)");
  Fail(where, "no picture in " + file.string() + ": its pixels (format " + Hex(stored) + ") cannot be read (" +
                  Hex(std::uint32_t(hr)) + ")");
}

// Goes straight to a 24-bit read, so files of different depths take the same path, and Copy24 puts
// the rows top first before the channels are averaged.
std::unique_ptr<Dib> LoadMask(const std::filesystem::path& file, const std::string& where) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) Fail(where, "missing file " + file.string());
  PictureRef picture;
  if (FAILED(Manager()->LoadFile2(file.string().c_str(), ctlkit::kBitmapRgb24, picture.put(), nullptr, nullptr)) ||
      !picture) {
    Fail(where, "no picture in " + file.string());
  }
  const std::unique_ptr<Dib> colour = Copy24(picture.get(), where);
  auto mask = std::make_unique<Dib>(colour->GetWidth(), colour->Rows(), 8);
  for (int y = 0; y < mask->Rows(); ++y)
    for (int x = 0; x < mask->GetWidth(); ++x) {
      const BYTE* p = colour->Row(y) + 3 * x;
      // A plain mean, so channel order does not matter: pure red gives 255 / 3 = 85, and 255, 255,
      // 0 gives 170. The sum can reach 765 and is cut to a byte only after the division.
      mask->Row(y)[x] = BYTE((unsigned(p[0]) + p[1] + p[2]) / 3);
    }
  return mask;
}

PictureRef AtFormat(IPixvertImage* picture, DWORD format, const std::string& where) {
  if (RecordOf(picture).pixelFormat == format) {
    // The returned PictureRef needs a reference of its own, apart from the one the caller keeps.
    picture->AddRef();
    return PictureRef(picture);
  }
  PictureRef converted;
  if (FAILED(picture->ConvertTo(format, converted.put(), nullptr)) || !converted)
    Fail(where, "the picture cannot be converted to pixel format " + Hex(format));
  return converted;
}

std::unique_ptr<Dib> Copy24(IPixvertImage* picture, const std::string& where) {
  // `rgb` must outlive the loop, since `map` refers to the record of this picture, which may be a
  // fresh conversion held by nothing else.
  const PictureRef rgb = AtFormat(picture, ctlkit::kBitmapRgb24, where);
  const SNorvBitMap& map = RecordOf(rgb.get());
  auto copy = std::make_unique<Dib>(int(map.header->biWidth), int(std::abs(map.header->biHeight)));
  for (int y = 0; y < copy->Rows(); ++y) {
    // With a height of 4 stored bottom first, y = 0 reads stored row 3; a negative biHeight means
    // the rows are already top first.
    const int stored = map.header->biHeight > 0 ? copy->Rows() - 1 - y : y;
    std::memcpy(copy->Row(y), static_cast<const BYTE*>(map.bits) + std::size_t(stored) * RowBytes(*map.header),
                std::size_t(copy->GetWidth()) * 3);
  }
  return copy;
}

ctlkit::RegionData ShapeOfMask(const Dib& mask, const std::string& where) {
  std::optional<ctlkit::RegionData> shape = ctlkit::RegionFromMask(mask);
  if (!shape || shape->rectangles.empty()) Fail(where, "the mask gives no window shape");
  return *shape;
}

// The bitmap must have 8 or 24 bits: anything that is not 8 is copied as three bytes a pixel.
PictureRef PictureOfDib(const Dib& bitmap) {
  const bool mask = bitmap.GetBitCount() == 8;
  PictureRef picture = NewPicture(bitmap.GetWidth(), bitmap.Rows(), mask ? kMaskFormat : ctlkit::kBitmapRgb24);
  const SNorvBitMap& map = RecordOf(picture.get());
  if (mask) {
    // The 256 colours lie directly behind the header. A grey ramp makes value i show as grey i,
    // and lets SavePng write the mask as a grey PNG.
    auto* palette = reinterpret_cast<RGBQUAD*>(map.header + 1);
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  }
  const std::size_t used = std::size_t(bitmap.GetWidth()) * std::size_t(mask ? 1 : 3);
  for (int y = 0; y < bitmap.Rows(); ++y)
    std::memcpy(static_cast<BYTE*>(map.bits) + std::size_t(bitmap.Rows() - 1 - y) * RowBytes(*map.header),
                bitmap.Row(y), used);
  return picture;
}

PictureRef PictureOfShape(const ctlkit::RegionData& shape, LONG width, LONG height) {
  Dib drawn;
  drawn.Create(int(width), int(height), 24);
  drawn.Clear(RGB(0, 0, 0));
  for (const RECT& r : shape.rectangles) {
    // Rectangles are cut to the picture: {-5, 0, 10, 20} in an 8 by 12 picture fills 8 by 12 from
    // 0, 0, and one wholly outside ends with no width or no height and is skipped.
    const LONG left = std::max<LONG>(r.left, 0), top = std::max<LONG>(r.top, 0);
    const LONG right = std::min(r.right, width), bottom = std::min(r.bottom, height);
    if (right > left && bottom > top) drawn.FillRect(int(left), int(top), int(right - left), int(bottom - top), RGB(255, 255, 255));
  }
  return PictureOfDib(drawn);
}

namespace {

// An 8-bit one-component mask as an 8-bit PNG of its values: grey when its colours are the grey
// ramp, else with its colours as the palette, so that it loads back as the same mask with the
// same colours. The picture library's PNG translator writes only 24- and 32-bit files, which
// would load back as colour pictures.
bool IsGreyRamp(const RGBQUAD* colours) {
  for (int i = 0; i < 256; ++i)
    if (colours[i].rgbRed != i || colours[i].rgbGreen != i || colours[i].rgbBlue != i) return false;
  return true;
}

// A libpng error leaves this function by a jump to WriteMaskPng, so its locals must stay plain
// data: destructors would not run.
void WriteMaskRows(png_structp png, png_infop info, const SNorvBitMap& map) {
  const LONG width = map.header->biWidth, height = std::abs(map.header->biHeight);
  const auto* colours = reinterpret_cast<const RGBQUAD*>(map.header + 1);
  const bool grey = IsGreyRamp(colours);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = png_color{colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue};
  // PNG allows no palette in a grey file, and the palette has to be set before png_write_info
  // writes the chunks ahead of the pixels.
  if (!grey) png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (LONG y = 0; y < height; ++y) {
    const LONG stored = map.header->biHeight > 0 ? height - 1 - y : y;
    png_write_row(png, static_cast<png_const_bytep>(map.bits) + std::size_t(stored) * RowBytes(*map.header));
  }
  png_write_end(png, info);
}

// libpng reports its errors by a jump back here; nothing here lives across the jump.
bool WriteMaskPng(std::FILE* out, const SNorvBitMap& map) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 on the first pass and nonzero when an error jumps back. `png` and `info` are
  // not changed between the two, so both still hold here for the clean-up.
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return false;
  }
  png_init_io(png, out);
  WriteMaskRows(png, info, map);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Written beside the file first; only a whole file takes its place.
void SaveMaskPng(const SNorvBitMap& map, const std::filesystem::path& file) {
  norv::HostTemporaryFile part(file);
  std::FILE* out = part.path().empty() ? nullptr : std::fopen(part.path().c_str(), "wb");
  if (out == nullptr) throw std::runtime_error("cannot write " + file.string());
  bool written = WriteMaskPng(out, map);
  // fclose stands first so that the file is closed even when writing failed; buffered bytes may
  // fail to reach the disk only here, so its result counts too.
  written = std::fclose(out) == 0 && written;
  if (!written || !part.replace(file)) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

}  // namespace

void SavePng(IPixvertImage* picture, const std::filesystem::path& file) {
  if (const SNorvBitMap& map = RecordOf(picture); map.pixelFormat == kMaskFormat) {
    SaveMaskPng(map, file);
    return;
  }
  ctlkit::ComRef<IPixvertFormat> png;
  HRESULT hr = Manager()->GetFormatForExt("PNG", png.put());
  // Success without an object becomes a failure, so Save is not called through a null pointer.
  if (SUCCEEDED(hr) && !png) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = png->Save(file.string().c_str(), picture, 0);
  if (FAILED(hr)) throw std::runtime_error("cannot write " + file.string() + " (" + Hex(std::uint32_t(hr)) + ")");
}

// The hash covers pixel bytes alone: two masks with equal values but different palettes get the
// same sha1.
Json PictureSummary(IPixvertImage* picture) {
  const SNorvBitMap& map = RecordOf(picture);
  const LONG width = map.header->biWidth;
  const LONG height = std::abs(map.header->biHeight);
  // Bytes of a row that hold pixels: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes of a 4-byte
  // row, and the padding stays out of the hash.
  const std::size_t used = (std::size_t(width) * std::size_t(map.header->biBitCount) + 7) / 8;
  std::vector<std::uint8_t> pixels;
  pixels.reserve(used * std::size_t(height));
  for (LONG y = 0; y < height; ++y) {
    const LONG stored = map.header->biHeight > 0 ? height - 1 - y : y;
    const BYTE* row = static_cast<const BYTE*>(map.bits) + std::size_t(stored) * RowBytes(*map.header);
    pixels.insert(pixels.end(), row, row + used);
  }
  Json summary;
  summary["width"] = width;
  summary["height"] = height;
  summary["format"] = Hex(map.pixelFormat);
  summary["sha1"] = Sha1Hex(pixels);
  return summary;
}

// The hash runs over the RECTs as they lie in memory, so their order counts; the bounds are the
// region header's, not worked out again.
Json ShapeSummary(const ctlkit::RegionData& shape) {
  std::vector<std::uint8_t> bytes(shape.rectangles.size() * sizeof(RECT));
  if (!bytes.empty()) std::memcpy(bytes.data(), shape.rectangles.data(), bytes.size());
  const RECT& b = shape.header.rcBound;
  Json summary;
  summary["rectangles"] = shape.rectangles.size();
  summary["bounds"] = {b.left, b.top, b.right, b.bottom};
  summary["sha1"] = Sha1Hex(bytes);
  return summary;
}

}  // namespace panelkit
