// Loading a document's merged picture, and the layer operations that read: the count, one
// layer's header and properties, and one layer as a picture.
#include <algorithm>
#include <cstdlib>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/formats/psd/psd_format.h"
#include "pixvert/formats/psd/psd_planes.h"

namespace pixvert {
namespace {

// PackBits gives at most 128 bytes for 2.
constexpr std::uint64_t kBestPackRatio = 64;

// The result points into the bitmap's own memory, so it is usable only while the picture lives. A
// positive biHeight means the bottom row is stored first; the sign is kept in bottomUp and the
// height itself is made positive.
PsdPixels pixels_of(const SNorvBitMap& bitmap) {
  PsdPixels pixels;
  pixels.bits = static_cast<std::uint8_t*>(bitmap.bits);
  pixels.width = static_cast<std::size_t>(bitmap.header->biWidth);
  pixels.height = static_cast<std::size_t>(std::abs(bitmap.header->biHeight));
  pixels.pitch = GetImageBytesForFormat(bitmap.pixelFormat, bitmap.header->biWidth);
  pixels.bottomUp = bitmap.header->biHeight > 0;
  return pixels;
}

// The file keeps the palette as 256 reds, then 256 greens, then 256 blues, while RGBQUAD starts
// with blue. Entry 5 therefore takes red from byte 5, green from 261 and blue from 517. The table
// must hold 768 bytes, and the bitmap needs room for 256 entries right behind its header.
void set_palette(SNorvBitMap& bitmap, std::span<const std::uint8_t> table) {
  auto* palette = reinterpret_cast<RGBQUAD*>(bitmap.header + 1);
  for (std::size_t k = 0; k < 256; ++k) palette[k] = RGBQUAD{table[512 + k], table[256 + k], table[k], 255};
}

// Where a layer's channel goes: its colour plane, the transparency plane, or nowhere (user
// masks have a rectangle of their own and are not part of the layer's pixels); -2 for a
// channel no layer of this mode can have.
int layer_slot(std::int16_t id, const PsdPlanes& planes) {
  // Transparency takes the slot after the last colour: 3 for RGB, 4 for CMYK, 1 for grey.
  if (id == kPsdTransparencyPlane) return static_cast<int>(planes.colours);
  if (id == -2 || id == -3) return -1;
  if (id >= 0 && static_cast<std::size_t>(id) < planes.colours) return id;
  return -2;
}

// Mode and sample size come from the document, but alpha comes from the layer's own channel list:
// the header's channel count describes the merged picture, and layers may differ from it and from
// each other.
PsdPlanes layer_planes(const PsdHeader& header, const PsdLayerRecord& layer) {
  PsdPlanes planes = psd_merged_planes(header);
  planes.alpha = std::any_of(layer.channels.begin(), layer.channels.end(),
                             [](const PsdChannelInfo& c) { return c.id == kPsdTransparencyPlane; });
  return planes;
}

}  // namespace

// Checks the document and its declared size, decodes the merged planes into a picture of the
// natural format, then converts that to the requested format. The result stays null until the last
// step, so a failed or stopped load leaves the caller nothing to release.
HRESULT PhotoshopFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** result, IFotrixProgress* progress,
                            BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || result == nullptr) return E_INVALIDARG;
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *result = nullptr;
  layerCurrent_ = false;
  PsdDocument document;
  HRESULT hr = read_document(name, document);
  if (FAILED(hr)) return hr;
  const PsdHeader& header = document.header;
  const PsdPlanes planes = psd_merged_planes(header);
  const std::size_t width = header.width, height = header.height;
  const DWORD produced = psd_pixel_format(planes.output_channels());
  if (!picture_size_acceptable(name, header.width, header.height, produced, pixelFormat)) return E_FAIL;
  // The first factor is widened so the product is formed in 64 bits: a 30000 by 30000 CMYK picture
  // with alpha and 16-bit samples needs 9,000,000,000 bytes. Both size checks come before the
  // picture is made.
  const std::uint64_t decoded = std::uint64_t{width} * height * planes.used() * planes.bytesPerSample;
  if (!declared_size_plausible(name, decoded, document.imageData.size(), kBestPackRatio)) return E_FAIL;

  ProgressScope scope(progress);
  // Decoding is one pass, conversion to another format a second, and CMYK adds one more.
  ProgressInfo record{0, static_cast<LONG>(height), 0,
                      (pixelFormat == produced ? 1 : 2) + (header.mode == kPsdCmyk ? 1 : 0)};
  if (progress != nullptr) progress->SetProgressState(record.passCount);
  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  hr = make_load_picture_or_fail(request, produced, static_cast<LONG>(width), static_cast<LONG>(height), &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->header == nullptr) return E_FAIL;
  if (header.mode == kPsdIndexed) set_palette(*bitmap, document.palette);

  PsdPlanePlacer placer(planes, pixels_of(*bitmap));
  if (!placer.prepare()) return E_OUTOFMEMORY;
  PsdReader in(document.imageData);
  // The callback holds references to the record and the scope, so it may be used only during this
  // call.
  const PsdRowProgress step = [&](std::size_t rowsDone) {
    record.rowsDone = static_cast<LONG>(rowsDone);
    return scope.update(record, false);  // a stopped load hands out nothing
  };
  hr = psd_decode_merged(in, planes, header.channels, placer, width, height, step);
  // A stop by the user is passed on as it is, so that it is not reported as damage; other failures
  // become E_FAIL.
  if (FAILED(hr)) return hr == E_ABORT ? hr : refuse(E_FAIL, name, "the merged picture's data is damaged");

  ComPtr<IPixvertImage> loaded;
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  return hand_out_loaded(loaded, static_cast<LONG>(document.bytes.size()), result);
}

// The common start of the layer operations. The caller owns both outputs because each record's
// data points into the document's layer section: the document must outlive the records. A name
// that cannot be kept gives E_INVALIDARG, while any failure to read the document becomes E_FAIL.
HRESULT PhotoshopFormat::read_layers(const char* name, PsdDocument& document, std::vector<PsdLayerRecord>& layers) {
  layerCurrent_ = false;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  const HRESULT hr = read_document(fileName_, document);
  if (FAILED(hr)) return E_FAIL;
  auto read = psd_read_layers(document.layerSection);
  // A document without layers is not refused: it yields an empty vector and S_OK.
  if (!read) return refuse(E_FAIL, fileName_, "the layer records are damaged");
  layers = std::move(*read);
  return S_OK;
}

// The count is zeroed before reading, so a failure leaves 0 there. The cast to LONG cannot lose
// anything, since the stored count is a signed 16-bit number whose magnitude is at most 32768.
HRESULT PhotoshopFormat::GetLayerCount4(const char* name, LONG* count) {
  if (count == nullptr) return E_FAIL;
  *count = 0;
  PsdDocument document;
  std::vector<PsdLayerRecord> layers;
  const HRESULT hr = read_layers(name, document, layers);
  if (FAILED(hr)) return hr;
  *count = static_cast<LONG>(layers.size());
  return S_OK;
}

HRESULT PhotoshopFormat::GetLayerInfo4(const char* name, LONG index, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  layerCurrent_ = false;
  // Each output that was given is cleared before the null test, so one is reset even when the
  // other is missing.
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (header == nullptr || pixelFormat == nullptr) return E_FAIL;
  PsdDocument document;
  std::vector<PsdLayerRecord> layers;
  const HRESULT hr = read_layers(name, document, layers);
  if (FAILED(hr)) return hr;
  if (index < 0 || static_cast<std::size_t>(index) >= layers.size()) return E_FAIL;
  const PsdLayerRecord& layer = layers[static_cast<std::size_t>(index)];
  const PsdPlanes planes = layer_planes(document.header, layer);
  // Indexed documents are exempt: their layers can be described here although LoadLayer4 refuses
  // to load them.
  if (document.header.mode != kPsdIndexed && layer.channels.size() < planes.colours) return E_FAIL;
  take_layer(layer);
  // An empty or inverted rectangle is reported as 0 by 0.
  const std::int64_t width = std::max<std::int64_t>(layer.width(), 0), height = std::max<std::int64_t>(layer.height(), 0);
  const std::size_t channels = planes.output_channels();
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 channels take 15 bytes, so the pitch
  // is 16.
  const std::uint64_t pitch = (static_cast<std::uint64_t>(width) * channels + 3) / 4 * 4;
  header->biSize = sizeof(BITMAPINFOHEADER);
  // The sides are differences of two 32-bit numbers and can exceed a LONG, so they are clipped
  // rather than wrapped.
  header->biWidth = static_cast<LONG>(std::min<std::int64_t>(width, INT32_MAX));
  header->biHeight = static_cast<LONG>(std::min<std::int64_t>(height, INT32_MAX));
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(8 * channels);
  header->biSizeImage = static_cast<DWORD>(std::min<std::uint64_t>(pitch * static_cast<std::uint64_t>(height), UINT32_MAX));
  *pixelFormat = psd_pixel_format(channels);
  // Set only here, once everything has succeeded; the earlier returns leave it false.
  layerCurrent_ = true;
  return S_OK;
}

HRESULT PhotoshopFormat::LoadLayer4(const char* name, LONG index, DWORD pixelFormat, IPixvertImage2** image,
                              IFotrixProgress* progress) {
  if (image == nullptr) return E_INVALIDARG;
  *image = nullptr;
  // Done before reading, so that a reason left by an earlier call is not taken for this one's.
  clear_refusal();
  PsdDocument document;
  std::vector<PsdLayerRecord> layers;
  const HRESULT hr = read_layers(name, document, layers);
  if (FAILED(hr)) return hr;
  if (document.header.mode == kPsdIndexed) return refuse(E_FAIL, fileName_, "layers of indexed documents are not read");
  if (index < 0 || static_cast<std::size_t>(index) >= layers.size()) return E_FAIL;
  return load_layer(document, layers[static_cast<std::size_t>(index)], pixelFormat, image, progress);
}

// Follows the same course as ReadStep, but takes the channels one at a time from the layer's data,
// in stored order, and finds each one's slot by its id.
HRESULT PhotoshopFormat::load_layer(const PsdDocument& document, const PsdLayerRecord& layer, DWORD pixelFormat,
                              IPixvertImage2** result, IFotrixProgress* progress) {
  const PsdPlanes planes = layer_planes(document.header, layer);
  if (layer.channels.size() < planes.colours) return refuse(E_FAIL, fileName_, "a layer with too few channels");
  take_layer(layer);
  const std::int64_t width = layer.width(), height = layer.height();
  const DWORD produced = psd_pixel_format(planes.output_channels());
  // The 64-bit sides go in unclipped, and an inverted rectangle arrives negative: left 10 and
  // right 4 give -6. The later casts to LONG and size_t rely on this check.
  if (!picture_size_acceptable(fileName_, width, height, produced, pixelFormat)) return E_FAIL;
  const std::uint64_t decoded = static_cast<std::uint64_t>(width * height) * planes.used() * planes.bytesPerSample;
  // The data size includes mask channels, though the decoded size counts only the planes used.
  if (!declared_size_plausible(fileName_, decoded, layer.data.size(), kBestPackRatio)) return E_FAIL;

  ProgressScope scope(progress);
  ProgressInfo record{0, static_cast<LONG>(height), 0,
                      (pixelFormat == produced ? 1 : 2) + (planes.mode == kPsdCmyk ? 1 : 0)};
  if (progress != nullptr) progress->SetProgressState(record.passCount);
  ComPtr<IPixvertImage> picture;
  // A layer is never loaded into the caller's own buffer, so the target fields are empty.
  const LoadRequest request{pixelFormat, nullptr, nullptr, nullptr, FALSE};
  HRESULT hr = make_load_picture_or_fail(request, produced, static_cast<LONG>(width), static_cast<LONG>(height), &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->header == nullptr) return E_FAIL;
  PsdPlanePlacer placer(planes, pixels_of(*bitmap));
  if (!placer.prepare()) return E_OUTOFMEMORY;
  std::size_t offset = 0;
  for (std::size_t k = 0; k < layer.channels.size(); ++k) {
    const PsdChannelInfo& channel = layer.channels[k];
    // This stays within the data because psd_read_layers cut it to the sum of these lengths. The
    // offset moves on before the slot is looked at, so a skipped mask still counts: lengths of
    // 100, 40 and 60 start at 0, 100 and 140.
    const auto data = layer.data.subspan(offset, channel.length);
    offset += channel.length;
    const int slot = layer_slot(channel.id, planes);
    if (slot == -2) return refuse(E_FAIL, fileName_, "a layer channel of id %d", channel.id);
    if (slot < 0) continue;
    hr = psd_decode_layer_plane(data, static_cast<std::size_t>(slot), planes.bytesPerSample, placer,
                                static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    if (FAILED(hr)) return refuse(hr, fileName_, "layer channel %zu is damaged", k);
    // Progress is measured in channels but reported as rows: with a height of 90 and three
    // channels it goes 30, 60, 90. A skipped mask makes no report of its own.
    record.rowsDone = static_cast<LONG>(height * static_cast<std::int64_t>(k + 1) / static_cast<std::int64_t>(layer.channels.size()));
    if (scope.update(record, false) != S_OK) return E_ABORT;
  }
  // Channels are placed by id and may be stored in any order, so only after the loop have all of
  // them been seen.
  placer.finish();

  ComPtr<IPixvertImage> loaded;
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  hr = hand_out_loaded(loaded, static_cast<LONG>(document.bytes.size()), result);
  // The layer becomes current only when its picture was handed out; a failed conversion has
  // already returned with the flag still false.
  layerCurrent_ = SUCCEEDED(hr);
  return hr;
}

}  // namespace pixvert
