// Saving a picture file: the head with the extended header, a clip region, one packed pixel map
// (palette pixels with their colour table, or full colour packed by component or as 16-bit
// units) and the end opcode.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/save_target.h"
#include "pixvert/formats/packbits/packbits.h"
#include "pixvert/formats/pict/pict_format.h"

namespace pixvert {
namespace {

void put_word(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void put_number(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put_word(out, static_cast<std::uint16_t>(value >> 16));
  put_word(out, static_cast<std::uint16_t>(value));
}

void put_rect(std::vector<std::uint8_t>& out, std::uint16_t height, std::uint16_t width) {
  for (std::uint16_t side : {std::uint16_t{0}, std::uint16_t{0}, height, width}) put_word(out, side);
}

// The depth a picture format is saved at when none was chosen; 0 for formats without one.
int depth_of_format(DWORD format) {
  switch (format) {
    case PF_PAL4: return 4;
    case PF_PAL8: return 8;
    case PF_RGB555: return 16;
    case PF_YUV422: case PF_RGB24: case PF_YUV422_F1: return 24;
    case PF_YUVA4224: case PF_RGBA32: case PF_YUVA4224_F1: return 32;
    default: return 0;
  }
}

DWORD format_of_depth(int depth) {
  switch (depth) {
    case 4: return PF_PAL4;
    case 8: return PF_PAL8;
    case 16: return PF_RGB555;
    case 24: return PF_RGB24;
    default: return PF_RGBA32;
  }
}

// One memory row in the order it is packed: palette bytes as they are, 16-bit values high byte
// first, full colour as all red bytes, then green, then blue (alpha first for 32 bits); rows
// stored unpacked keep full colour a pixel at a time (alpha or a pad byte, red, green, blue).
void packing_order(const BYTE* in, int depth, std::size_t width, bool unpacked, std::vector<std::uint8_t>& row) {
  switch (depth) {
    case 4: std::memcpy(row.data(), in, (width + 1) / 2); return;
    case 8: std::memcpy(row.data(), in, width); return;
    case 16:
      for (std::size_t x = 0; x < width; ++x) {
        row[2 * x] = in[2 * x + 1] & 0x7F;
        row[2 * x + 1] = in[2 * x];
      }
      return;
    default: break;
  }
  const std::size_t bytes = depth == 24 ? 3 : 4;
  const std::size_t planes = depth == 24 ? 3 : 4;
  for (std::size_t x = 0; x < width; ++x) {
    const BYTE* p = in + x * bytes;
    const BYTE alpha = depth == 32 ? p[3] : 0;
    if (unpacked) {
      row[4 * x] = alpha;
      row[4 * x + 1] = p[2];
      row[4 * x + 2] = p[1];
      row[4 * x + 3] = p[0];
      continue;
    }
    std::uint8_t* red = row.data() + (planes - 3) * width;
    if (planes == 4) row[x] = alpha;
    red[x] = p[2];
    red[width + x] = p[1];
    red[2 * width + x] = p[0];
  }
}

}  // namespace

HRESULT PictFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  clear_refusal();
  return save(image, save_progress_sink(progress));
}

HRESULT PictFormat::save(IPixvertImage2* image, IFotrixProgress* progress) {
  ProgressScope scope(progress);
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;
  const int depth = saveDepth_ != 0 ? saveDepth_ : depth_of_format(source->pixelFormat);
  if (depth == 0) return refuse(E_FAIL, saveName_, "the picture's format has no picture-file depth");
  const DWORD format = format_of_depth(depth);
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  HRESULT hr = picture_in_format(image, format, progress, &picture, &bitmap);
  if (FAILED(hr)) return hr;
  const LONG width = bitmap->header->biWidth;
  const LONG storedHeight = bitmap->header->biHeight;
  const LONG height = std::abs(storedHeight);
  if (width <= 0 || height == 0) return refuse(E_INVALIDARG, saveName_, "an empty picture cannot be saved");
  if (height > 0x7FFF || width > 0x7FFF) return refuse(E_FAIL, saveName_, "a picture file holds at most 32767 pixels a side");
  const auto w = static_cast<std::size_t>(width);
  const std::size_t rowBytes = depth == 4 ? (w + 1) / 2 : depth == 8 ? w : depth == 16 ? 2 * w : 4 * w;
  if (rowBytes > kPictRowBytesMask) return refuse(E_FAIL, saveName_, "rows of %zu bytes are too wide", rowBytes);
  const bool unpacked = rowBytes < 8;  // such rows are stored as they are
  const auto h16 = static_cast<std::uint16_t>(height), w16 = static_cast<std::uint16_t>(width);

  PictPixMap pixmap;
  pixmap.rowBytes = static_cast<std::uint16_t>(kPictIsPixMap | rowBytes);
  pixmap.bounds = PictRect{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
  pixmap.packType = depth <= 15 ? 0 : depth == 16 ? 3 : 4;
  pixmap.pixelType = depth <= 15 ? 0 : 16;
  pixmap.pixelSize = static_cast<std::uint16_t>(depth == 24 ? 32 : depth);
  pixmap.componentCount = depth <= 15 ? 1 : depth == 32 ? 4 : 3;
  pixmap.componentSize = depth == 4 ? 4 : depth == 16 ? 5 : 8;

  std::vector<std::uint8_t> head(kPictPrefixSize, 0);
  put_word(head, 0xCDCD);
  put_rect(head, h16, w16);
  put_word(head, kPictVersionOp);
  put_word(head, kPictVersion2);
  put_word(head, kPictHeaderOp);
  put_word(head, 0xFFFE);
  put_word(head, 0);
  put_number(head, kPict72Dpi);
  put_number(head, kPict72Dpi);
  put_rect(head, h16, w16);
  put_number(head, 0);
  put_word(head, 0x0001);  // the clip region: the whole picture
  put_word(head, 10);
  put_rect(head, h16, w16);
  const auto record = pict_pixmap_bytes(pixmap);
  if (depth >= 16) {
    put_word(head, kPictDirectBitsRect);
    head.insert(head.end(), record.begin(), record.end());
  } else {
    put_word(head, kPictPackBitsRect);
    head.insert(head.end(), record.begin() + 4, record.end());
    put_number(head, 0);
    put_word(head, 0);
    const std::uint16_t entries = depth == 4 ? 16 : 256;
    put_word(head, static_cast<std::uint16_t>(entries - 1));
    const auto* palette = reinterpret_cast<const RGBQUAD*>(bitmap->header + 1);
    // Each 8-bit component fills both bytes, so that readers that scale 16 bits down get it back.
    for (std::uint16_t k = 0; k < entries; ++k) {
      put_word(head, k);
      put_word(head, static_cast<std::uint16_t>(palette[k].rgbRed * 257));
      put_word(head, static_cast<std::uint16_t>(palette[k].rgbGreen * 257));
      put_word(head, static_cast<std::uint16_t>(palette[k].rgbBlue * 257));
    }
  }
  put_rect(head, h16, w16);
  put_rect(head, h16, w16);
  put_word(head, 0);  // transfer mode

  std::vector<std::uint8_t> row, packed;
  try {
    row.resize(rowBytes);
    packed.reserve(rowBytes + 512);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  SaveTarget target(stream_);
  hr = target.open(saveName_);
  if (FAILED(hr)) return hr;
  if (FAILED(target.write(head))) return E_FAIL;
  const std::size_t pitch = GetImageBytesForFormat(bitmap->pixelFormat, width);
  const auto* bits = static_cast<const BYTE*>(bitmap->bits);
  ProgressInfo info{0, height, 0, source->pixelFormat == format ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(info.passCount);
  std::uint64_t written = 0;
  for (LONG y = 0; y < height; ++y) {
    const LONG memoryRow = storedHeight > 0 ? height - 1 - y : y;
    std::fill(row.begin(), row.end(), std::uint8_t{0});
    packing_order(bits + static_cast<std::size_t>(memoryRow) * pitch, depth, w, unpacked, row);
    packed.clear();
    if (unpacked) {
      packed = row;
    } else {
      // Full colour packs only the components, not the whole row the record states.
      const std::size_t used = depth == 24 ? 3 * w : row.size();
      std::vector<std::uint8_t> body;
      pack_row(std::span(row).first(used), depth == 16 ? 2 : 1, body);
      if (rowBytes > 250) put_word(packed, static_cast<std::uint16_t>(body.size()));
      else packed.push_back(static_cast<std::uint8_t>(body.size()));
      packed.insert(packed.end(), body.begin(), body.end());
    }
    if (FAILED(target.write(packed))) return E_FAIL;
    written += packed.size();
    if (progress != nullptr) {
      info.rowsDone = y;
      if (progress->UpdateProgress(&info) != S_OK) return E_FAIL;  // the old file stays
    }
  }
  std::vector<std::uint8_t> tail;
  if (written % 2 != 0) tail.push_back(0);
  put_word(tail, kPictEndOp);
  if (FAILED(target.write(tail))) return E_FAIL;
  return target.commit();
}

}  // namespace pixvert
