#include "pixvert/core/image/pix_image.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "pixvert/core/image/conversion_hooks.h"
#include "pixvert/format.h"
#include "win/memory.h"

namespace pixvert {

namespace {

// Bits of a large picture come from the system's pages, which arrive cleared and, being large,
// in large pages: a decoder writing them through faults far fewer times than on heap memory.
constexpr DWORD kPagedBitsFrom = 8u << 20;

void* AllocateBits(DWORD size, bool* paged) {
  *paged = size >= kPagedBitsFrom;
  return *paged ? VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE) : std::calloc(1, size);
}

void FreeBits(void* bits, bool paged) {
  if (paged && bits != nullptr) VirtualFree(bits, 0, MEM_RELEASE);
  else std::free(bits);
}

}  // namespace

PixImage::Pixels::~Pixels() {
  if (owned) {
    std::free(record.header);
    FreeBits(record.bits, pagedBits);
  }
}

PixImage::PixImage(IUnknown* outer, HRESULT* result) : ComUtilsObject(outer, result) {
  InitOptionsRecord(&options_);
}

PixImage::~PixImage() {
  properties_.reset();
  pixels_.reset();
  if (source_ != nullptr) source_->Release();
}

ComUtilsObject* PixImage::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) PixImage(outer, result);
}

HRESULT check_caller_size(DWORD code, LONG width, LONG height, DWORD* callerSize) {
  if (callerSize == nullptr) return E_INVALIDARG;
  const DWORD needed = GetBitsSizeForFormat(code, width, height);
  if (needed == 0 || needed == 0xFFFFFFFFu) return E_FAIL;
  if (*callerSize >= needed) return S_OK;
  *callerSize = needed;
  return PIXVERT_E_BUFFER_TOO_SMALL;
}

HRESULT NewPixImage(IPixvertImage** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  HRESULT hr = S_OK;
  PixImage* image = new (std::nothrow) PixImage(nullptr, &hr);
  if (image == nullptr) return E_OUTOFMEMORY;
  hr = image->NonDelegatingQueryInterface(IID_IPixvertImage, reinterpret_cast<void**>(out));
  if (FAILED(hr)) delete image;
  return hr;
}

HRESULT PixImage::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_IPixvertImage || iid == IID_IPixvertImage2)
    return ComUtilsGetInterface(static_cast<IPixvertImage*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

void PixImage::install(std::unique_ptr<Pixels> pixels) { pixels_ = std::move(pixels); }

const BITMAPINFOHEADER* PixImage::header() const {
  return pixels_ != nullptr ? pixels_->record.header : nullptr;
}

HRESULT PixImage::Create(LONG width, LONG height, DWORD pixelFormat) {
  const PixelFormatTraits* traits = pixel_format_traits(pixelFormat);
  if (traits == nullptr || width < 0) return E_INVALIDARG;
  if (traits->model == ColourModel::YCbCr && (height % 2) != 0) return E_INVALIDARG;
  const DWORD bitsSize = GetBitsSizeForFormat(pixelFormat, width, height);
  if (bitsSize == 0xFFFFFFFFu) return E_OUTOFMEMORY;

  auto pixels = std::unique_ptr<Pixels>(new (std::nothrow) Pixels);
  if (pixels == nullptr) return E_OUTOFMEMORY;
  const std::size_t infoSize = GetInfoSizeForBitmap(pixelFormat);
  auto* header = static_cast<BITMAPINFOHEADER*>(std::calloc(1, infoSize));
  // Bits start cleared, so a reader that stops early never hands out stale heap memory.
  bool paged = false;
  void* bits = bitsSize != 0 ? AllocateBits(bitsSize, &paged) : nullptr;
  if (header == nullptr || (bitsSize != 0 && bits == nullptr)) {
    std::free(header);
    FreeBits(bits, paged);
    return E_OUTOFMEMORY;
  }
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = traits->significantBits;
  header->biCompression = BI_RGB;
  header->biSizeImage = bitsSize;
  if (infoSize > sizeof(BITMAPINFOHEADER)) {
    auto* palette = reinterpret_cast<RGBQUAD*>(header + 1);
    for (int i = 0; i < 256; ++i) palette[i].rgbReserved = 255;
  }
  pixels->record = SNorvBitMap{header, pixelFormat, bits};
  pixels->owned = true;
  pixels->pagedBits = paged;
  install(std::move(pixels));
  return S_OK;
}

HRESULT PixImage::Attach(BITMAPINFOHEADER* header, DWORD pixelFormat, void* bits) {
  return AttachEx(header, pixelFormat, bits, 0, FALSE);
}

HRESULT PixImage::AttachEx(BITMAPINFOHEADER* header, DWORD pixelFormat, void* bits,
                           DWORD sizeImage, BOOL initHeader) {
  auto pixels = std::unique_ptr<Pixels>(new (std::nothrow) Pixels);
  if (pixels == nullptr) return E_OUTOFMEMORY;
  pixels->record = SNorvBitMap{header, pixelFormat, bits};
  pixels->owned = false;
  install(std::move(pixels));
  if (initHeader && header != nullptr) {
    const PixelFormatTraits* traits = pixel_format_traits(pixelFormat);
    *header = BITMAPINFOHEADER{};
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biPlanes = 1;
    header->biBitCount = traits != nullptr ? traits->significantBits : 0;
    header->biCompression = BI_RGB;
    header->biSizeImage = sizeImage;
  }
  return S_OK;
}

HRESULT PixImage::Duplicate(IPixvertImage** out) {
  if (out == nullptr) return E_INVALIDARG;
  ComPtr<IPixvertImage> copy;
  HRESULT hr = Clone(copy.put());
  if (FAILED(hr)) return hr;
  if (!copy) {
    *out = nullptr;
    return hr;
  }
  return copy->QueryInterface(IID_IPixvertImage, reinterpret_cast<void**>(out));
}

HRESULT PixImage::Reserved6(LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT PixImage::Reserved7(LONG, LONG, LONG) { return E_NOTIMPL; }

HRESULT PixImage::GetSNorvBitMap(SNorvBitMap** out) {
  if (out != nullptr) *out = pixels_ != nullptr ? &pixels_->record : nullptr;
  return S_OK;
}

HRESULT PixImage::GetInfoSize(LONG* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = pixels_ != nullptr ? static_cast<LONG>(GetInfoSizeForBitmap(pixels_->record.pixelFormat)) : 0;
  return S_OK;
}

HRESULT PixImage::GetBitsSize(LONG* out) {
  if (out == nullptr) return E_INVALIDARG;
  const BITMAPINFOHEADER* h = header();
  *out = h != nullptr ? static_cast<LONG>(GetBitsSizeForFormat(pixels_->record.pixelFormat,
                                                               h->biWidth, h->biHeight))
                      : 0;
  return S_OK;
}

HRESULT PixImage::GetFormat(IPixvertFormat** out) {
  if (out == nullptr) return S_OK;
  *out = nullptr;
  if (source_ == nullptr) return S_OK;
  return source_->QueryInterface(IID_IPixvertFormat, reinterpret_cast<void**>(out));
}

HRESULT PixImage::CheckFormat4(IUnknown* object) {
  if (object == nullptr) return E_INVALIDARG;
  ComPtr<IUnknown> format;
  return object->QueryInterface(IID_IPixvertFormat4, format.put_void());
}

HRESULT PixImage::ConvertTo(DWORD pixelFormat, IPixvertImage** out, IFotrixProgress* progress) {
  if (out == nullptr) return E_INVALIDARG;
  ComPtr<IPixvertImage> converted;
  HRESULT hr = ConvertSimple(pixelFormat, converted.put(), progress);
  if (FAILED(hr)) return hr;
  if (!converted) return E_FAIL;
  return converted->QueryInterface(IID_IPixvertImage, reinterpret_cast<void**>(out));
}

HRESULT PixImage::GetPaletteSize(LONG* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = pixels_ != nullptr && pixels_->record.pixelFormat == PF_PAL8 ? 1024 : 0;
  return S_OK;
}

HRESULT PixImage::OptimizePalette(LONG) {
  if (pixels_ == nullptr || pixels_->record.pixelFormat != PF_PAL8) return S_FALSE;
  return E_NOTIMPL;  // the palette is never changed
}

HRESULT PixImage::GetImageBytes(LONG* out) {
  if (out == nullptr) return E_INVALIDARG;
  const BITMAPINFOHEADER* h = header();
  if (h == nullptr) return S_OK;
  *out = static_cast<LONG>(GetImageBytesForFormat(pixels_->record.pixelFormat, h->biWidth));
  return S_OK;
}

HRESULT PixImage::CopyAlphaFrom(IPixvertImage* other) {
  const BITMAPINFOHEADER* h = header();
  if (h == nullptr || pixels_->record.pixelFormat != PF_RGBA32) return E_FAIL;
  if (other == nullptr) return E_INVALIDARG;
  SNorvBitMap* key = nullptr;
  other->GetSNorvBitMap(&key);
  // The key picture must hold one byte per pixel and cover this picture.
  if (key == nullptr || key->header == nullptr || key->bits == nullptr ||
      (key->pixelFormat != PF_KEY8 && key->pixelFormat != PF_PAL8) ||
      key->header->biWidth < h->biWidth ||
      std::labs(key->header->biHeight) < std::labs(h->biHeight))
    return E_INVALIDARG;
  const std::size_t width = static_cast<std::size_t>(h->biWidth);
  const std::size_t rows = static_cast<std::size_t>(std::labs(h->biHeight));
  const std::size_t stride = GetImageBytesForFormat(PF_RGBA32, h->biWidth);
  const std::size_t keyStride = GetImageBytesForFormat(key->pixelFormat, key->header->biWidth);
  auto* bits = static_cast<BYTE*>(pixels_->record.bits);
  const auto* keyBits = static_cast<const BYTE*>(key->bits);
  for (std::size_t y = 0; y < rows; ++y)
    for (std::size_t x = 0; x < width; ++x) bits[y * stride + 4 * x + 3] = keyBits[y * keyStride + x];
  return S_OK;
}

HRESULT PixImage::Convert(DWORD pixelFormat, IPixvertImage** out, IFotrixProgress* progress,
                          BITMAPINFOHEADER* callerHeader, void* callerBits, DWORD* callerSize) {
  if (pixels_ == nullptr) return E_FAIL;
  if (out == nullptr) return E_INVALIDARG;
  if (callerSize != nullptr) {
    const BITMAPINFOHEADER* h = header();
    if (HRESULT hr = check_caller_size(pixelFormat, h->biWidth, h->biHeight, callerSize); hr != S_OK)
      return hr == PIXVERT_E_BUFFER_TOO_SMALL ? hr : E_FAIL;
  }
  HRESULT hr = matrix_convert(options_, this, pixelFormat, out, progress, callerHeader,
                              callerBits, callerSize);
  if (hr == E_NOTIMPL) return engine_convert(this, pixelFormat, out, progress);
  if (hr == PIXVERT_E_BUFFER_TOO_SMALL) return hr;
  if (FAILED(hr)) return E_FAIL;
  if (source_ != nullptr && *out != nullptr) (*out)->SetSource(source_);
  return S_OK;
}

HRESULT PixImage::ConvertSimple(DWORD pixelFormat, IPixvertImage** out,
                                IFotrixProgress* progress) {
  return Convert(pixelFormat, out, progress, nullptr, nullptr, nullptr);
}

HRESULT PixImage::Clone(IPixvertImage** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  const BITMAPINFOHEADER* h = header();
  if (h == nullptr) return S_OK;
  const SNorvBitMap& record = pixels_->record;
  ComPtr<IPixvertImage> copy;
  HRESULT hr = NewPixImage(copy.put());
  if (FAILED(hr)) return hr;
  hr = copy->Create(h->biWidth, h->biHeight, record.pixelFormat);
  if (FAILED(hr)) return hr;
  SNorvBitMap* target = nullptr;
  copy->GetSNorvBitMap(&target);
  std::memcpy(target->header, h, GetInfoSizeForBitmap(record.pixelFormat));
  const std::size_t bitsSize = GetBitsSizeForFormat(record.pixelFormat, h->biWidth, h->biHeight);
  if (bitsSize != 0 && record.bits != nullptr) std::memcpy(target->bits, record.bits, bitsSize);
  *out = copy.detach();
  return S_OK;
}

HRESULT PixImage::GetSource(IUnknown** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = source_;
  if (source_ != nullptr) source_->AddRef();
  return S_OK;
}

HRESULT PixImage::SetSource(IUnknown* source) {
  if (source != nullptr) source->AddRef();
  if (source_ != nullptr) source_->Release();
  source_ = source;
  return S_OK;
}

HRESULT PixImage::CreateConversion(SNorvBitMap* source, DWORD pixelFormat,
                                   LayoutDescriber* describer, ConverterNode** chain) {
  return engine_create_chain(source, pixelFormat, describer, chain);
}

HRESULT PixImage::GetConversionResult(ConverterNode* chain, RGBQUAD** palette) {
  return engine_chain_result(chain, palette);
}

HRESULT PixImage::SetFrameInfo(const PixvertOptions* options) {
  if (options == nullptr) return E_INVALIDARG;
  std::memcpy(&options_, options, sizeof options_);
  return S_OK;
}

HRESULT PixImage::SetProperty(DWORD id, const ULARGE_INTEGER* value) {
  if (value == nullptr) return E_INVALIDARG;
  if (properties_ == nullptr) {
    properties_.reset(new (std::nothrow) ImagePropertyList);
    if (properties_ == nullptr) return E_OUTOFMEMORY;
  }
  return properties_->Set(id, *value);
}

HRESULT PixImage::GetProperty(DWORD id, ULARGE_INTEGER* value) {
  if (value == nullptr) return E_INVALIDARG;
  if (properties_ == nullptr) return E_FAIL;
  return properties_->Get(id, value);
}

}  // namespace pixvert
