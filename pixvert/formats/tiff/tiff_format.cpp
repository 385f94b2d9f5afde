// The TIFF translator's identity, probe, header report and compression choices.
#include "formats/tiff/tiff_format.h"

#include <cstring>
#include <new>

#include "core/formats/option_list.h"
#include "formats/tiff/tiff_client.h"
#include "formats/tiff/tiff_layout.h"
#include "win/com.h"

namespace pixvert {
namespace {

FormatRegistration tiff_registration() {
  FormatRegistration row;
  row.extensions = "TIF|TIFF";
  row.longText = "Tagged Image File Still";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 0;
  row.useBruteForce = 1;
  row.priority = 50;
  row.stringId = 4;
  return row;
}

// Copies a name into one of the base's 260-character fields; false when it does not fit.
bool keep_name(char (&field)[260], const char* name) {
  if (name == nullptr || std::strlen(name) > kMaxNameLength) return false;
  std::memmove(field, name, std::strlen(name) + 1);
  return true;
}

// One compression choice: name, description, whether it has a quality, the depths it saves
// and the choice number SetCompressionValue takes.
struct Choice {
  const char* name;
  const char* description;
  LONG hasQuality;
  LONG depthMask;
  LONG number;
};
constexpr Choice kChoices[] = {
    {"No Compression", "No Compression", 0, kTiffDepthMask, 0},
    {"RLE", "RLE Compression", 0, kTiffDepthMask, 1},
    {"Jpeg", "JPEG Compression", 1, kTiffDepthMask, 2},
};

char* task_copy(const char* text) {
  const std::size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(CoTaskMemAlloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

}  // namespace

TranslatorRow tiff_translator_row() {
  return TranslatorRow{"TIFF", CLSID_TiffFormat, tiff_registration(), TiffFormat::CreateObject};
}

TiffFormat::TiffFormat(IUnknown* outer, HRESULT* result) : FormatBase(outer, result) {
  defaultExtension_ = "TIF";
  compressionValue_ = 75;
}

TiffFormat::~TiffFormat() = default;

ComUtilsObject* TiffFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) TiffFormat(outer, result);
}

HRESULT TiffFormat::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_IPixvertFormatInfo || iid == IID_IPixvertFormatInfo2)
    return ComUtilsGetInterface(static_cast<IPixvertFormatInfo*>(this), ppv);
  return FormatBase::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT TiffFormat::Open(const char* name) {
  if (!keep_name(fileName_, name)) return S_FALSE;
  std::lock_guard lock(tiff_codec_lock());
  TiffHandle tiff(stream_, name, "ru");
  if (!tiff) return S_FALSE;
  std::uint16_t compression = kTiffNoCompression;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression);
  tiff.close();
  return compression == kTiffLzw || compression == kTiffOldJpeg ? S_FALSE : S_OK;
}

HRESULT TiffFormat::CanLoad() { return S_OK; }
HRESULT TiffFormat::CanSave() { return S_OK; }

HRESULT TiffFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  std::lock_guard lock(tiff_codec_lock());
  TiffHandle tiff(stream_, name, "ru");
  if (!tiff) return E_FAIL;
  TiffLayout layout;
  if (!read_tiff_layout(tiff.get(), &layout)) return E_FAIL;
  // The format the load would produce, so that a caller asking for it loads without a
  // conversion.
  const DWORD format = tiff_produced_format(layout, tiff_placement(tiff.get(), layout));
  tiff.close();
  if (header != nullptr) {
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = static_cast<LONG>(layout.width);
    header->biHeight = static_cast<LONG>(layout.length);
    header->biBitCount = static_cast<WORD>(layout.total_bits());
    header->biCompression = 0;
    header->biSizeImage =
        static_cast<DWORD>(static_cast<std::uint64_t>(layout.length) * ((layout.scanline + 3) & ~std::uint64_t{3}));
  }
  if (pixelFormat != nullptr) *pixelFormat = format;
  return S_OK;
}

HRESULT TiffFormat::SetCompression(LONG choice) {
  const BYTE edit = editFlag_;
  editFlag_ = 0;
  const HRESULT hr = SetCompressionValue(static_cast<WORD>(choice));
  editFlag_ = edit;
  return hr;
}

HRESULT TiffFormat::GetCompression(LONG* choice) {
  if (choice == nullptr) return E_INVALIDARG;
  const BYTE edit = editFlag_;
  editFlag_ = 0;
  WORD value = 0;
  GetCompressionValue(&value);
  editFlag_ = edit;
  *choice = value;
  return S_OK;
}

const CLSID* TiffFormat::GetClassId() { return &CLSID_TiffFormat; }

HRESULT TiffFormat::GetFormatKey(DWORD* key) {
  if (key == nullptr) return E_FAIL;
  *key = formatKey_ = kTiffFormatKey;
  return S_OK;
}

HRESULT TiffFormat::CreateOptionList(IUnknown** list) {
  if (list == nullptr) return E_INVALIDARG;
  *list = nullptr;
  constexpr LONG count = static_cast<LONG>(std::size(kChoices));
  auto** names = static_cast<char**>(CoTaskMemAlloc(sizeof(char*) * count));
  auto** descriptions = static_cast<char**>(CoTaskMemAlloc(sizeof(char*) * count));
  auto* a = static_cast<LONG*>(CoTaskMemAlloc(sizeof(LONG) * count));
  auto* b = static_cast<LONG*>(CoTaskMemAlloc(sizeof(LONG) * count));
  auto* c = static_cast<LONG*>(CoTaskMemAlloc(sizeof(LONG) * count));
  bool complete = names != nullptr && descriptions != nullptr && a != nullptr && b != nullptr &&
                  c != nullptr;
  for (LONG i = 0; complete && i < count; ++i) {
    names[i] = task_copy(kChoices[i].name);
    descriptions[i] = task_copy(kChoices[i].description);
    a[i] = kChoices[i].hasQuality;
    b[i] = kChoices[i].depthMask;
    c[i] = kChoices[i].number;
    complete = names[i] != nullptr && descriptions[i] != nullptr;
    if (!complete) {
      for (LONG j = 0; j <= i; ++j) {
        CoTaskMemFree(names[j]);
        CoTaskMemFree(descriptions[j]);
      }
    }
  }
  ComPtr<IPixvertOptionList> options;
  HRESULT hr = complete ? CoCreateInstance(CLSID_OptionList, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IPixvertOptionList, options.put_void())
                        : E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) hr = options->SetItems(names, descriptions, a, b, c, count);
  if (FAILED(hr)) {
    if (complete)
      for (LONG i = 0; i < count; ++i) {
        CoTaskMemFree(names[i]);
        CoTaskMemFree(descriptions[i]);
      }
    for (void* block : {static_cast<void*>(names), static_cast<void*>(descriptions),
                        static_cast<void*>(a), static_cast<void*>(b), static_cast<void*>(c)})
      CoTaskMemFree(block);
    return hr;
  }
  *list = options.detach();
  return S_OK;
}

LONG TiffFormat::GetCategory() { return 2; }
LONG TiffFormat::GetStringId() { return 4; }

// ---- IPixvertFormatInfo ----

HRESULT TiffFormat::GetDepthMask(LONG* mask) {
  if (mask != nullptr) *mask = kTiffDepthMask;
  return S_OK;
}

HRESULT TiffFormat::SetDepth(LONG flag) {
  if ((flag & kTiffDepthMask) == 0) return S_FALSE;
  saveDepth_ = flag;
  return S_OK;
}

HRESULT TiffFormat::GetInfoValue5(LONG* value) {
  if (value != nullptr) *value = 1;
  return S_OK;
}

HRESULT TiffFormat::SetInfoValue6(LONG value) { return value == 1 ? S_OK : E_FAIL; }
HRESULT TiffFormat::GetInfoValue7() { return S_OK; }

HRESULT TiffFormat::GetPaletteDepthMask(LONG* mask) {
  if (mask != nullptr) *mask = kDepth16Colours | kDepth256Colours;
  return S_OK;
}

HRESULT TiffFormat::GetInfoValue9() { return S_OK; }
HRESULT TiffFormat::GetInfoValue10() { return S_OK; }

HRESULT TiffFormat::GetCompressionMax(WORD* value) {
  if (value != nullptr) *value = editFlag_ != 0 ? 100 : 2;
  return S_OK;
}

// Answers 1 whatever it did, as callers of this slot expect.
HRESULT TiffFormat::SetCompressionValue(WORD value) {
  if (editFlag_ != 0) {
    if (value <= 100) jpegQuality_ = compressionValue_ = value;
    return S_FALSE;
  }
  switch (value) {
    case 0: saveCompression_ = kTiffNoCompression; break;
    case 1: saveCompression_ = kTiffPackBits; break;
    case 2: saveCompression_ = kTiffJpeg; break;
    default: break;
  }
  return S_FALSE;
}

HRESULT TiffFormat::GetCompressionValue(WORD* value) {
  if (value == nullptr) return S_OK;
  if (editFlag_ != 0) {
    *value = jpegQuality_;
    return S_OK;
  }
  switch (saveCompression_) {
    case kTiffPackBits: *value = 1; break;
    case kTiffJpeg: *value = 2; break;
    case kTiffLzw: *value = 3; break;
    default: *value = 0; break;
  }
  return S_OK;
}

HRESULT TiffFormat::CountChoices() {
  ComPtr<IUnknown> object;
  ComPtr<IPixvertOptionList> list;
  if (FAILED(CreateOptionList(object.put())) ||
      FAILED(object->QueryInterface(IID_IPixvertOptionList, list.put_void())))
    return S_OK;
  LONG count = 0;
  char name[kOptionNameSize];
  char description[kOptionDescriptionSize];
  LONG a = 0, b = 0, c = 0;
  while (list->Next(name, description, &a, &b, &c) == S_OK) ++count;
  choiceCount_ = count > 0 ? count : 1;
  return S_FALSE;
}

}  // namespace pixvert
