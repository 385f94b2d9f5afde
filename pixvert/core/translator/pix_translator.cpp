/*
 * Offers whole-picture and single-row operations on bitmaps behind one COM object. Picture
 * operations first fetch the bitmap record of each image and check it before touching pixels; the
 * row conversions hand over to shared routines driven by tables that the constructor prepares.
 * Scaling has several entry points that end in scale_picture. Colour settings are the state kept
 * between calls: they are stored by SetColours and consulted when video rows are turned into RGB.
 */
#include "pixvert/core/translator/pix_translator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/translator/ycbcr_rows.h"

namespace pixvert {
namespace {

// Gives null both for a null image and for an image that supplies no record, so one test covers
// both cases.
SNorvBitMap* bitmap_of(IPixvertImage* image) {
  SNorvBitMap* record = nullptr;
  if (image != nullptr) image->GetSNorvBitMap(&record);
  return record;
}

bool has_pixels(const SNorvBitMap* record) {
  return record != nullptr && record->header != nullptr && record->bits != nullptr;
}

// Memory row of picture line `line` in an interlaced picture of 2 x `half` lines.
long field_row(long line, long half, bool oddLinesFirst) {
  const bool odd = (line % 2) != 0;
  const bool storedFirst = odd == oddLinesFirst;
  return (storedFirst ? 0 : half) + line / 2;
}

}  // namespace

PixTranslator::PixTranslator(IUnknown* outer, HRESULT* result) : ComUtilsObject(outer, result) {
  ycbcr_tables();  // built here so the first row conversion does not pay for it
}

ComUtilsObject* PixTranslator::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) PixTranslator(outer, result);
}

HRESULT NewPixTranslator(IPixvertTranslator5** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  HRESULT hr = S_OK;
  auto* translator = new (std::nothrow) PixTranslator(nullptr, &hr);
  if (translator == nullptr) return E_OUTOFMEMORY;
  hr = translator->NonDelegatingQueryInterface(IID_IPixvertTranslator5, reinterpret_cast<void**>(out));
  // When the query fails no reference was handed out, so the object has to be deleted here;
  // otherwise the caller's Release ends its life.
  if (FAILED(hr)) delete translator;
  return hr;
}

HRESULT PixTranslator::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_IPixvertTranslator || iid == IID_IPixvertTranslator2 ||
      iid == IID_IPixvertTranslator3 || iid == IID_IPixvertTranslator4 ||
      iid == IID_IPixvertTranslator5)
    return ComUtilsGetInterface(static_cast<IPixvertTranslator*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

// Writes the key bytes into the fourth byte of each pixel in place and leaves the colours alone. A
// larger key is allowed; what lies beyond the picture is ignored.
HRESULT PixTranslator::MergeAlpha(IPixvertImage* picture, IPixvertImage* key) {
  SNorvBitMap* target = bitmap_of(picture);
  SNorvBitMap* source = bitmap_of(key);
  if (!has_pixels(target) || !has_pixels(source) || target->pixelFormat != PF_RGBA32)
    return E_FAIL;
  // The key must hold one byte per pixel and cover the whole picture.
  const BITMAPINFOHEADER& h = *target->header;
  const BITMAPINFOHEADER& kh = *source->header;
  if ((source->pixelFormat != PF_KEY8 && source->pixelFormat != PF_PAL8) ||
      kh.biWidth < h.biWidth || std::labs(kh.biHeight) < std::labs(h.biHeight))
    return E_INVALIDARG;
  const std::size_t width = static_cast<std::size_t>(std::max<LONG>(h.biWidth, 0));
  const std::size_t rows = static_cast<std::size_t>(std::labs(h.biHeight));
  const std::size_t stride = GetImageBytesForFormat(PF_RGBA32, h.biWidth);
  // The key's stride comes from its own width and format, since it may be wider than the picture.
  const std::size_t keyStride = GetImageBytesForFormat(source->pixelFormat, kh.biWidth);
  auto* bits = static_cast<BYTE*>(target->bits);
  const auto* keyBits = static_cast<const BYTE*>(source->bits);
  for (std::size_t y = 0; y < rows; ++y)
    for (std::size_t x = 0; x < width; ++x) bits[y * stride + 4 * x + 3] = keyBits[y * keyStride + x];
  return S_OK;
}

void PixTranslator::RgbToYuv422(BYTE* destination, BOOL destinationKey, const BYTE* source,
                                BOOL sourceKey, LONG count) {
  rgb_to_yuv422_row(destination, destinationKey != 0, source, sourceKey != 0, count);
}

void PixTranslator::ConvertVideo(BYTE* destination, BOOL destinationKey, const BYTE* source,
                                 BOOL sourceKey, LONG count) {
  // The first stored colour is passed on only when switch A is exactly 1; otherwise the row
  // routine gets null instead of a colour.
  const bool compose = colours_.switchA() == 1;
  yuv422_to_rgb_row(destination, destinationKey != 0, source, sourceKey != 0, count,
                    compose ? &colours_.colour1() : nullptr);
}

void PixTranslator::RgbToYuv(const BYTE* source, BYTE* destination, LONG count) {
  rgb32_to_ycbcr_row(source, destination, count);
}

// Fixes the flags at 3. Width and height travel as 16-bit values, so they should lie between 1 and
// 65535; zero is rejected by scale_picture.
HRESULT PixTranslator::ConvertMode3(IPixvertImage* picture, IPixvertImage** result, LONG width,
                                    LONG height) {
  return ConvertEx(picture, result, static_cast<WORD>(width), static_cast<WORD>(height), 3);
}

HRESULT PixTranslator::ConvertEx(IPixvertImage* picture, IPixvertImage** result, LONG width,
                                 LONG height, LONG flags) {
  if (picture == nullptr || result == nullptr) return E_INVALIDARG;
  ComPtr<IPixvertImage> source;
  HRESULT hr = picture->QueryInterface(IID_IPixvertImage2, source.put_void());
  if (FAILED(hr)) return hr;
  ComPtr<IPixvertImage> scaled;
  hr = Scale(source.get(), scaled.put(), width, height, flags);
  if (FAILED(hr)) return hr;
  // The query gives the caller a reference of its own, because `scaled` drops its reference on
  // return.
  return scaled->QueryInterface(IID_IPixvertImage, reinterpret_cast<void**>(result));
}

// Makes a full picture out of one field: lines of the kept field are copied and the lines between
// them are rebuilt from their neighbours. The result has the same format and the same split
// storage of the two fields as the input.
HRESULT PixTranslator::ConvertByFormat(IPixvertImage* picture, IPixvertImage** result,
                                       LONG whichField) {
  if (picture == nullptr || result == nullptr) return E_INVALIDARG;
  *result = nullptr;
  SNorvBitMap* record = bitmap_of(picture);
  if (!has_pixels(record)) return E_FAIL;
  const DWORD code = record->pixelFormat;
  if (code != PF_YUV422 && code != PF_YUVA4224 && code != PF_YUV422_F1 && code != PF_YUVA4224_F1)
    return E_INVALIDARG;
  const LONG width = record->header->biWidth;
  const LONG height = std::labs(record->header->biHeight);
  // Both fields must have the same number of lines, so an odd height is refused.
  if (height % 2 != 0 || width < 0) return E_INVALIDARG;

  ComPtr<IPixvertImage> copy;
  HRESULT hr = NewPixImage(copy.put());
  if (FAILED(hr)) return hr;
  hr = copy->Create(width, height, code);
  if (FAILED(hr)) return hr;
  SNorvBitMap* target = bitmap_of(copy.get());

  const bool oddLinesFirst = code == PF_YUV422 || code == PF_YUVA4224;
  const std::size_t line = GetImageBytesForFormat(code, width);
  const long half = height / 2;
  // The field stored first has odd lines when odd lines come first.
  const int storedFirstParity = oddLinesFirst ? 1 : 0;
  const int keptParity = whichField == 1 ? storedFirstParity : 1 - storedFirstParity;
  const auto* from = static_cast<const BYTE*>(record->bits);
  auto* to = static_cast<BYTE*>(target->bits);
  auto row = [&](const BYTE* base, long pictureLine) {
    return base + static_cast<std::size_t>(field_row(pictureLine, half, oddLinesFirst)) * line;
  };
  for (long l = 0; l < height; ++l) {
    // The helper returns a const pointer, so only its offset is used and applied to the writable
    // base.
    BYTE* out = to + (row(to, l) - to);
    if (l % 2 == keptParity) {
      std::memcpy(out, row(from, l), line);
      continue;
    }
    // Neighbours are read from the input and not from the copy, so the order in which lines are
    // filled does not matter.
    const bool hasAbove = l - 1 >= 0, hasBelow = l + 1 < height;
    if (hasAbove && hasBelow) {
      const BYTE* a = row(from, l - 1);
      const BYTE* b = row(from, l + 1);
      // Bytes are averaged in int and rounded down, so 10 and 13 give 11.
      for (std::size_t i = 0; i < line; ++i) out[i] = static_cast<BYTE>((a[i] + b[i]) >> 1);
    } else {
      std::memcpy(out, row(from, hasAbove ? l - 1 : l + 1), line);
    }
  }
  *result = copy.detach();
  return S_OK;
}

HRESULT PixTranslator::SetColours(const PixvertOptions* options) {
  if (options == nullptr) return E_INVALIDARG;
  PixvertOptions record;
  std::memcpy(&record, options, sizeof record);
  // The switches take effect before the colours are checked, so they stay changed even if a colour
  // is refused. The second colour is tried only after the first was accepted.
  colours_.set_switches(record.colourSwitchA, record.colourSwitchB);
  HRESULT hr = colours_.SetColour1(record.colour1[0], record.colour1[1], record.colour1[2]);
  if (SUCCEEDED(hr)) hr = colours_.SetColour2(record.colour2[0], record.colour2[1], record.colour2[2]);
  return hr;
}

HRESULT PixTranslator::Scale(IPixvertImage2* picture, IPixvertImage** result, LONG width,
                             LONG height, LONG flags) {
  return scale_picture(picture, result, width, height, flags);
}

// Lays the source over the destination: each source pixel that is not pure black replaces the one
// below it, so black acts as transparent. Both must be 24-bit. The result reports no differences,
// only whether the arguments were usable.
HRESULT PixTranslator::Compare(IPixvertImage* destination, IPixvertImage* source) {
  if (destination == nullptr || source == nullptr) return E_INVALIDARG;
  SNorvBitMap* to = bitmap_of(destination);
  SNorvBitMap* from = bitmap_of(source);
  // A picture without a record or without pixels is no error; the destination just stays as it is.
  if (to == nullptr || from == nullptr) return S_OK;
  if (to->pixelFormat != PF_RGB24 || from->pixelFormat != PF_RGB24) return E_INVALIDARG;
  if (!has_pixels(to) || !has_pixels(from)) return S_OK;
  // Only the area common to both pictures is touched, counted from the first row in memory.
  const LONG width = std::min(to->header->biWidth, from->header->biWidth);
  const LONG rows = std::min(std::labs(to->header->biHeight), std::labs(from->header->biHeight));
  if (width <= 0 || rows <= 0) return S_OK;
  // Each picture needs its own stride because the widths may differ.
  const std::size_t toStride = GetImageBytesForFormat(PF_RGB24, to->header->biWidth);
  const std::size_t fromStride = GetImageBytesForFormat(PF_RGB24, from->header->biWidth);
  for (LONG y = 0; y < rows; ++y) {
    BYTE* out = static_cast<BYTE*>(to->bits) + y * toStride;
    const BYTE* in = static_cast<const BYTE*>(from->bits) + y * fromStride;
    for (LONG x = 0; x < width; ++x, out += 3, in += 3)
      if (in[0] != 0 || in[1] != 0 || in[2] != 0) std::memcpy(out, in, 3);
  }
  return S_OK;
}

}  // namespace pixvert
