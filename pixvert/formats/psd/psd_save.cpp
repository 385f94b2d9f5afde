// Saving documents: a flat one of a single picture (indexed or RGB, with or without its
// transparency plane), and a layered one gathered layer by layer in memory and written whole
// with its merged picture. Every file is built in memory and put in place in one go, so that a
// failed or stopped save leaves the old file as it was.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/save_target.h"
#include "pixvert/formats/psd/psd_format.h"
#include "pixvert/formats/psd/psd_planes.h"

namespace pixvert {
namespace {

// One resource: the resolution, 72 dots an inch both ways.
constexpr std::uint8_t kResolutionResource[] = {'8',  'B',  'I',  'M', 0x03, 0xED, 0, 0, 0, 0, 0, 16, 0x00, 0x48,
                                                0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x48, 0x00, 0x00, 0x00, 0x01,
                                                0x00, 0x01};
static_assert(sizeof(kResolutionResource) == 28);

// Formats that are saved with a transparency plane when the depth does not decide. PF_KEY8 is
// among them, so such a picture becomes PF_RGBA32 rather than a palette picture.
bool alpha_format(DWORD format) { return format == PF_KEY8 || format == PF_RGBA32 || format == PF_YUVA4224_F1; }

// The format a picture is saved in: the depth chosen (8, 24 or 32), else the picture's own kind.
DWORD save_format(int depth, DWORD pictureFormat) {
  switch (depth) {
    case 8: return PF_PAL8;
    case 24: return PF_RGB24;
    case 32: return PF_RGBA32;
    default: break;
  }
  if (alpha_format(pictureFormat)) return PF_RGBA32;
  return pictureFormat == PF_PAL8 ? PF_PAL8 : PF_RGB24;
}

// Anything but the palette and RGBA formats counts as 3 bytes a pixel, so the bitmap has to be
// converted to a save format first.
std::size_t channels_of(DWORD format) { return format == PF_PAL8 ? 1 : format == PF_RGBA32 ? 4 : 3; }

// Describes the bitmap's memory without copying it, so the bitmap must stay alive while the result
// is used. A positive biHeight means the bottom row comes first: -480 gives 480 rows with the top
// one first.
PsdSource source_of(const SNorvBitMap& bitmap) {
  PsdSource source;
  source.pixels.bits = static_cast<std::uint8_t*>(bitmap.bits);
  source.pixels.width = static_cast<std::size_t>(bitmap.header->biWidth);
  source.pixels.height = static_cast<std::size_t>(std::abs(bitmap.header->biHeight));
  source.pixels.pitch = GetImageBytesForFormat(bitmap.pixelFormat, bitmap.header->biWidth);
  source.pixels.bottomUp = bitmap.header->biHeight > 0;
  source.channels = channels_of(bitmap.pixelFormat);
  return source;
}

// Sides the format holds; larger ones would give a file no reader takes.
bool side_fits(const char* name, const SNorvBitMap& bitmap) {
  // The packed-length entries written by psd_encode_planes are 16 bits wide and count on this
  // limit, so it has to be checked before any encoding.
  const LONG width = bitmap.header->biWidth, height = std::abs(bitmap.header->biHeight);
  if (width >= 1 && height >= 1 && width <= static_cast<LONG>(kPsdLargestSide) &&
      height <= static_cast<LONG>(kPsdLargestSide))
    return true;
  refuse(E_INVALIDARG, name, "a side is 1 to %u pixels, not %ld x %ld", kPsdLargestSide, static_cast<long>(width),
         static_cast<long>(height));
  return false;
}

// A failed open or write returns before commit(). The results of open() and commit() are passed on
// as they are, while a failed write is reported as E_FAIL whatever its cause.
HRESULT write_file(IPixvertStream* stream, const char* name, std::span<const std::uint8_t> bytes) {
  SaveTarget target(stream);
  HRESULT hr = target.open(name);
  if (FAILED(hr)) return hr;
  if (FAILED(target.write(bytes))) return E_FAIL;
  return target.commit();
}

}  // namespace

HRESULT PhotoshopFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  // Cleared before the arguments are checked, so even a refused call resets it.
  layerCurrent_ = false;
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  clear_refusal();
  return save_flat(image, save_progress_sink(progress));
}

HRESULT PhotoshopFormat::save_flat(IPixvertImage2* image, IFotrixProgress* progress) {
  ProgressScope scope(progress);
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;
  const DWORD format = save_format(saveDepth_, source->pixelFormat);
  // A picture that needs converting takes two passes, the conversion and then the encoding. A
  // PF_PAL8 picture saved at depth 24 has a pass count of 2; one saved at depth 8 has 1.
  ProgressInfo record{0, std::abs(source->header->biHeight), 0, source->pixelFormat == format ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  HRESULT hr = picture_in_format(image, format, progress, &picture, &bitmap);
  if (FAILED(hr)) return hr;
  // The conversion was pass 0, so the encoding reports as pass 1; without a conversion it stays
  // pass 0.
  if (record.passCount == 2) record.pass = 1;
  if (!side_fits(saveName_, *bitmap)) return E_INVALIDARG;
  std::vector<std::uint8_t> file;
  try {
    // The empty span makes a document without layers. A failure returned by the callback ends the
    // encoding and comes back as hr, before the target is opened.
    hr = write_document(*bitmap, {}, file, [&](std::size_t rowsDone) {
      record.rowsDone = static_cast<LONG>(rowsDone);
      return scope.update(record, false);  // the old file stays
    });
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (FAILED(hr)) return hr;
  return write_file(stream_, saveName_, file);
}

// Writes the parts in the fixed order of the format: header, palette, resources, layers, merged
// picture. The middle three each start with a 32-bit length, which is written even when it is 0.
// Earlier contents of `file` are replaced, and std::bad_alloc is left to the caller.
HRESULT PhotoshopFormat::write_document(const SNorvBitMap& picture, std::span<const std::uint8_t> layerSection,
                                  std::vector<std::uint8_t>& file, const PsdRowProgress& progress) {
  const PsdSource source = source_of(picture);
  const auto header = psd_header_bytes(psd_save_header(static_cast<std::uint16_t>(source.channels),
                                                       static_cast<std::uint32_t>(source.pixels.width),
                                                       static_cast<std::uint32_t>(source.pixels.height)));
  file.assign(header.begin(), header.end());
  if (source.channels == 1) {
    psd_put_number(file, kPsdPaletteBytes);
    // The palette follows directly after the bitmap header and must have 256 entries. It is stored
    // by colour, not by entry: all reds, then all greens, then all blues, so entry 5 lands at
    // bytes 5, 261 and 517 of the 768.
    const auto* palette = reinterpret_cast<const RGBQUAD*>(picture.header + 1);
    for (std::size_t k = 0; k < 256; ++k) file.push_back(palette[k].rgbRed);
    for (std::size_t k = 0; k < 256; ++k) file.push_back(palette[k].rgbGreen);
    for (std::size_t k = 0; k < 256; ++k) file.push_back(palette[k].rgbBlue);
  } else {
    psd_put_number(file, 0);
  }
  psd_put_number(file, sizeof(kResolutionResource));
  file.insert(file.end(), std::begin(kResolutionResource), std::end(kResolutionResource));
  psd_put_number(file, static_cast<std::uint32_t>(layerSection.size()));
  file.insert(file.end(), layerSection.begin(), layerSection.end());
  // Needed by the call but not used afterwards: plane lengths are stored in layer records, and the
  // merged picture has none.
  std::vector<std::uint32_t> lengths;
  return psd_encode_planes(source, compression_, false, file, lengths, progress);
}

// ---- layered saves ----

void PhotoshopFormat::drop_layered_save() {
  // The two layer counters are left alone on purpose of their later use: SaveLayer4 and
  // EndLayerSave4 still read them after calling this, for the count check and the refusal texts.
  layeredSave_ = false;
  layerRecords_.clear();
  layerChannels_.clear();
}

HRESULT PhotoshopFormat::BeginLayerSave4(const char* name, LONG count, LONG) {
  layerCurrent_ = false;
  // An unfinished layered save is given up even when the new call is then refused.
  drop_layered_save();
  // The count is stored in 16 bits, and 0x7FFF is the largest value that stays positive when they
  // are read as signed.
  if (count <= 0 || count > 0x7FFF || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  clear_refusal();
  announcedLayers_ = count;
  savedLayers_ = 0;
  // The count goes in front of the records, before any layer is known. It holds true because
  // EndLayerSave4 refuses to write unless exactly this many layers were saved.
  psd_put_word(layerRecords_, static_cast<std::uint16_t>(count));
  current_ = LayerProperties{};
  layeredSave_ = true;
  return S_OK;
}

// Adds one layer to two buffers in step: its record to layerRecords_ and its planes to
// layerChannels_. Any failure drops the whole layered save, so later calls return E_FAIL until
// BeginLayerSave4 succeeds again.
HRESULT PhotoshopFormat::SaveLayer4(IPixvertImage2* image, LONG) {
  if (!layeredSave_) return E_FAIL;
  if (savedLayers_ >= announcedLayers_) {
    drop_layered_save();
    return refuse(E_FAIL, saveName_, "more layers than the %ld announced", static_cast<long>(announcedLayers_));
  }
  if (image == nullptr) {
    drop_layered_save();
    return E_INVALIDARG;
  }
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  // The depth chosen for saving has no say here: a layer is stored as RGBA or RGB by its own
  // format, and a palette picture becomes RGB.
  HRESULT hr = source == nullptr ? E_INVALIDARG
                                 : picture_in_format(image, alpha_format(source->pixelFormat) ? PF_RGBA32 : PF_RGB24,
                                                     nullptr, &picture, &bitmap);
  if (SUCCEEDED(hr) && !side_fits(saveName_, *bitmap)) hr = E_INVALIDARG;
  if (FAILED(hr)) {
    drop_layered_save();
    return hr;
  }
  const PsdSource layerSource = source_of(*bitmap);
  // Added in 64 bits because the 32-bit sum could overflow: top 2147483000 with a height of 1000
  // gives 2147484000, past INT32_MAX, and is refused. Bottom and right lie one past the last
  // pixel, so top 10 with 20 rows gives 30.
  const std::int64_t bottom = current_.top + static_cast<std::int64_t>(layerSource.pixels.height);
  const std::int64_t right = current_.left + static_cast<std::int64_t>(layerSource.pixels.width);
  if (bottom > INT32_MAX || right > INT32_MAX) {
    drop_layered_save();
    return refuse(E_INVALIDARG, saveName_, "a layer placed at %d, %d runs past the largest position", current_.left,
                  current_.top);
  }
  PsdLayerRecord record;
  record.top = current_.top;
  record.left = current_.left;
  record.bottom = static_cast<std::int32_t>(bottom);
  record.right = static_cast<std::int32_t>(right);
  record.blendKey = current_.blendKey;
  record.opacity = current_.opacity;
  record.name = current_.name;
  try {
    std::vector<std::uint32_t> lengths;
    // The planes are encoded before the record is written because the record needs their lengths.
    // The result can be ignored: without a progress callback the function returns only S_OK, and
    // lack of memory arrives as an exception.
    psd_encode_planes(layerSource, compression_, true, layerChannels_, lengths);
    for (std::size_t c = 0; c < lengths.size(); ++c)
      record.channels.push_back({c == 3 ? kPsdTransparencyPlane : static_cast<std::int16_t>(c), lengths[c]});
    psd_write_layer_record(record, layerRecords_);
  } catch (const std::bad_alloc&) {
    // The planes may already be appended without their record, so both buffers have to go
    // together.
    drop_layered_save();
    return E_OUTOFMEMORY;
  }
  ++savedLayers_;
  // Position, opacity, blend key and name go back to their defaults, so that nothing carries over
  // to the next layer.
  current_ = LayerProperties{};
  return S_OK;
}

// Joins the gathered layers with the merged picture and writes the file. The merged picture is
// RGBA for depth 32, or for depth 0 when the source has transparency; any other depth, 8 included,
// gives RGB.
HRESULT PhotoshopFormat::EndLayerSave4(IPixvertImage2* image, LONG) {
  if (!layeredSave_) return E_FAIL;
  // The layered save ends here, whatever the outcome.
  std::vector<std::uint8_t> records = std::move(layerRecords_), channels = std::move(layerChannels_);
  drop_layered_save();
  if (savedLayers_ != announcedLayers_)
    return refuse(E_FAIL, saveName_, "%ld of %ld layers saved", static_cast<long>(savedLayers_),
                  static_cast<long>(announcedLayers_));
  if (image == nullptr) return E_INVALIDARG;
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr) return E_INVALIDARG;
  // The merged picture of a layered document is always RGB.
  const DWORD format = saveDepth_ == 32 || (saveDepth_ == 0 && alpha_format(source->pixelFormat)) ? PF_RGBA32 : PF_RGB24;
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  HRESULT hr = picture_in_format(image, format, nullptr, &picture, &bitmap);
  if (FAILED(hr)) return hr;
  if (!side_fits(saveName_, *bitmap)) return E_INVALIDARG;
  std::vector<std::uint8_t> file;
  try {
    // Layer information (count, records, channel data) padded to an even length, then an
    // empty global mask.
    std::vector<std::uint8_t> section;
    // Rounds up to even: 21 bytes become 22, and 20 stay 20. The same test on the sum below adds
    // the one padding byte, so the length and the contents agree.
    const std::size_t information = (records.size() + channels.size() + 1) & ~std::size_t{1};
    // The limit leaves room for the two 4-byte numbers around the layer information: at most
    // 0xFFFFFFF0 + 8 = 0xFFFFFFF8, which still fits the 32-bit section length that write_document
    // stores.
    if (information > 0xFFFFFFF0u) return refuse(E_INVALIDARG, saveName_, "the layers are too large for one document");
    psd_put_number(section, static_cast<std::uint32_t>(information));
    section.insert(section.end(), records.begin(), records.end());
    section.insert(section.end(), channels.begin(), channels.end());
    if ((records.size() + channels.size()) % 2 != 0) section.push_back(0);
    psd_put_number(section, 0);
    // The empty callback means that this encoding reports no progress and cannot be stopped
    // through it.
    hr = write_document(*bitmap, section, file, {});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (FAILED(hr)) return hr;
  return write_file(stream_, saveName_, file);
}

}  // namespace pixvert
