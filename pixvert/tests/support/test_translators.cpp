/*
 * Implements a translator for a tiny uncompressed 24-bit picture format, with behaviour and
 * identity taken from one of four constant descriptions. Probing, info, stored size and loading go
 * through read_header, which opens the stream, checks the 12-byte header and leaves the stream
 * open on S_OK, so the caller has to close it. Saving writes the same layout back. Two
 * process-wide counters record probes and loads, so that tests can see how often translators were
 * asked.
 */
#include "test_translators.h"

#include <atomic>
#include <cstring>
#include <new>

#include "pixvert/core/image/pix_image.h"
#include "win/storage.h"

namespace pixvert::test {
namespace {

constexpr LONG kLargestSide = 4096;
// Nothing here resets the counters, so a test should compare values taken before and after its own
// calls rather than expect absolute numbers.
std::atomic<int> g_probes{0};
std::atomic<int> g_loads{0};

FormatRegistration registration(const char* extensions, const char* text, std::int32_t saves,
                                 std::int32_t movie, std::int32_t bruteForce, std::int32_t id) {
  FormatRegistration row;
  row.extensions = extensions;
  row.longText = text;
  row.saves = saves;
  row.movie = movie;
  row.useBruteForce = bruteForce;
  row.stringId = id;
  return row;
}

// The id, the saving flag and the movie flag also stand in the nested registration, so change both
// places together. Alpha and Beta share the extension SHR, and Alpha and Delta share the string id
// 40, which gives tests an ambiguous extension and a duplicate id to work with.
const TestFormatDescription kAlpha{
    "Alpha", {0x7E570001, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}}, "ALPH", "ALP",
    registration("ALP|AL2|SHR", "Alpha Still", 1, 0, 1, 40), 0xA1A1A1A1, 1, 40, true};
const TestFormatDescription kBeta{
    "Beta", {0x7E570002, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}}, "BETA", "BET",
    registration("BET|SHR", "Beta Still", 0, 0, 1, -1), 0xB2B2B2B2, 2, -1, false};
const TestFormatDescription kGamma{
    "Gamma", {0x7E570003, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}}, "GAMM", "GAM",
    registration("GAM", "Gamma Movie", 1, 1, 0, -1), 0xC3C3C3C3, 3, -1, true};
const TestFormatDescription kDelta{
    "Delta", {0x7E570004, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}}, "DELT", "DEL",
    registration("DEL", "Delta Still", 1, 0, 1, 40), 0xD4D4D4D4, 0, 40, true};

}  // namespace

const TestFormatDescription& alpha_format() { return kAlpha; }
const TestFormatDescription& beta_format() { return kBeta; }
const TestFormatDescription& gamma_format() { return kGamma; }
const TestFormatDescription& delta_format() { return kDelta; }

// The result points at one of the static constants, so it stays valid and must not be freed. An
// unknown class id gives null.
const TestFormatDescription* find_test_format(REFCLSID clsid) {
  for (const TestFormatDescription* d : {&kAlpha, &kBeta, &kGamma, &kDelta})
    if (d->clsid == clsid) return d;
  return nullptr;
}

// The description is held by reference and has to outlive the object, which the four constants do.
// A movie description sets the frame count to 5; otherwise the base class's value stays.
TestTranslator::TestTranslator(const TestFormatDescription& description, IUnknown* outer,
                               HRESULT* result)
    : FormatBase(outer, result), description_(description) {
  defaultExtension_ = description.extension;
  if (description.registration.movie != 0) frameCount_ = 5;
}

// Without memory this returns null and the constructor does not run, so result is left unwritten;
// check the pointer before the code.
ComUtilsObject* TestTranslator::Create(const TestFormatDescription& description, IUnknown* outer,
                                       HRESULT* result) {
  return new (std::nothrow) TestTranslator(description, outer, result);
}

int TestTranslator::probes() { return g_probes.load(); }
int TestTranslator::loads() { return g_loads.load(); }

// S_OK leaves the stream open just behind the header, at byte 12, where the pixel rows start. A
// file that opens but does not match is closed again and gives S_FALSE, which still passes
// SUCCEEDED, so callers compare with S_OK.
HRESULT TestTranslator::read_header(const char* name, LONG* width, LONG* height) {
  if (name == nullptr || stream_ == nullptr) return E_INVALIDARG;
  HRESULT hr = stream_->Open(name, kAccessRead);
  if (FAILED(hr)) return hr;
  stream_->SetByteOrder(kLittleEndian);
  char signature[4] = {};
  DWORD count = sizeof signature;
  DWORD w = 0, h = 0;
  // The reads run left to right and each moves the stream on, so the order of these tests is the
  // order of the header fields. The sides are unsigned here: a stored -1 reads as 4294967295 and
  // fails the 4096 limit, so no separate test for negative values is needed.
  if (stream_->Read(signature, &count) != S_OK || count != 4 ||
      std::memcmp(signature, description_.signature, 4) != 0 || stream_->ReadLong(&w) != S_OK ||
      stream_->ReadLong(&h) != S_OK || w == 0 || h == 0 || w > kLargestSide || h > kLargestSide) {
    stream_->Close();
    return S_FALSE;
  }
  *width = static_cast<LONG>(w);
  *height = static_cast<LONG>(h);
  return S_OK;
}

// Failures of any kind, such as a null name or a file that cannot be opened, become S_FALSE,
// meaning "not this format". The counter rises first, so failed probes count too.
HRESULT TestTranslator::Open(const char* name) {
  ++g_probes;
  LONG width = 0, height = 0;
  const HRESULT hr = read_header(name, &width, &height);
  if (hr == S_OK) stream_->Close();
  return hr == S_OK ? S_OK : S_FALSE;
}

HRESULT TestTranslator::CanLoad() { return S_OK; }
HRESULT TestTranslator::CanSave() { return description_.saves ? S_OK : S_FALSE; }

HRESULT TestTranslator::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  if (name == nullptr) return E_INVALIDARG;
  LONG width = 0, height = 0;
  // S_FALSE has to become a real error here, or a caller testing with SUCCEEDED would use a header
  // that was not filled in.
  if (read_header(name, &width, &height) != S_OK) return E_FAIL;
  stream_->Close();
  if (header != nullptr) {
    *header = BITMAPINFOHEADER{};
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
  }
  if (pixelFormat != nullptr) *pixelFormat = PF_RGB24;
  return S_OK;
}

const CLSID* TestTranslator::GetClassId() { return &description_.clsid; }

HRESULT TestTranslator::GetFormatKey(DWORD* key) {
  if (key == nullptr) return E_INVALIDARG;
  *key = description_.key;
  return S_OK;
}

// The stored picture data: everything after the 12-byte header.
HRESULT TestTranslator::GetStoredSize(const char* name, DWORD* bytes) {
  if (name == nullptr || bytes == nullptr) return E_INVALIDARG;
  *bytes = 0;
  LONG width = 0, height = 0;
  if (read_header(name, &width, &height) != S_OK) return E_FAIL;
  // The size must be asked for while the stream is open. A 60-byte file gives 48; read_header has
  // already read 12 bytes, so the subtraction cannot go below zero.
  LONG size = 0;
  stream_->GetSize(&size);
  stream_->Close();
  *bytes = static_cast<DWORD>(size - 12);
  return S_OK;
}

HRESULT TestTranslator::SetCompression(LONG choice) {
  compressionChoice_ = choice;
  return S_OK;
}

HRESULT TestTranslator::GetCompression(LONG* choice) {
  if (choice == nullptr) return E_INVALIDARG;
  *choice = compressionChoice_;
  return S_OK;
}

LONG TestTranslator::GetCategory() { return description_.category; }
LONG TestTranslator::GetStringId() { return description_.stringId; }

// With sizeGiven set, the pixels go into the caller's buffer through an attached picture;
// otherwise the picture allocates its own. The progress argument is ignored.
HRESULT TestTranslator::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                                 IFotrixProgress*, BITMAPINFOHEADER* targetInfo, void* targetBits,
                                 DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  if (pixelFormat != PF_RGB24) return E_NOTIMPL;
  LONG width = 0, height = 0;
  if (read_header(name, &width, &height) != S_OK) return E_FAIL;
  // Counted after the header is accepted, so a wrong file does not count as a load, while a buffer
  // that is too small does.
  ++g_loads;
  const DWORD bytes = GetBitsSizeForFormat(PF_RGB24, width, height);
  ComPtr<IPixvertImage> picture;
  HRESULT hr = NewPixImage(picture.put());
  if (SUCCEEDED(hr) && sizeGiven) {
    // Reports the size needed, so that the caller can allocate it and call again. This early
    // return has to close the stream itself.
    if (*targetSize < bytes) {
      *targetSize = bytes;
      stream_->Close();
      return PIXVERT_E_BUFFER_TOO_SMALL;
    }
    hr = picture->AttachEx(targetInfo, PF_RGB24, targetBits, bytes, TRUE);
    if (SUCCEEDED(hr)) {
      targetInfo->biWidth = width;
      targetInfo->biHeight = height;
    }
  } else if (SUCCEEDED(hr)) {
    hr = picture->Create(width, height, PF_RGB24);
  }
  SNorvBitMap* bitmap = nullptr;
  if (SUCCEEDED(hr)) picture->GetSNorvBitMap(&bitmap);
  DWORD count = GetImageBytesForFormat(PF_RGB24, width) * static_cast<DWORD>(height);
  // The test of hr comes first because bitmap is still null when creating or attaching failed.
  if (SUCCEEDED(hr) && stream_->Read(bitmap->bits, &count) != S_OK) hr = E_FAIL;
  LONG size = 0;
  stream_->GetSize(&size);
  stream_->Close();
  // Failures from the steps above meet here after the stream is closed; the smart pointer releases
  // the picture and the caller's image pointer is left untouched.
  if (FAILED(hr)) return hr;
  picture->SetSource(static_cast<IPixvertFormat*>(this));
  ULARGE_INTEGER sourceSize{};
  sourceSize.QuadPart = static_cast<DWORD>(size);
  picture->SetProperty(PROP_SOURCE_SIZE, &sourceSize);
  *image = picture.detach();
  return S_OK;
}

HRESULT TestTranslator::Save4(const char* name, IPixvertImage2* image, DWORD_PTR) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  if (!description_.saves) return E_NOTIMPL;
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  // The pixels are written without conversion, so a picture in another format is refused before
  // the target file is opened.
  if (bitmap == nullptr || bitmap->pixelFormat != PF_RGB24) return E_INVALIDARG;
  HRESULT hr = stream_->Open(name, kAccessWrite);
  if (FAILED(hr)) return hr;
  stream_->SetByteOrder(kLittleEndian);
  DWORD count = 4;
  hr = stream_->Write(description_.signature, &count);
  if (SUCCEEDED(hr)) hr = stream_->WriteLong(static_cast<DWORD>(bitmap->header->biWidth));
  if (SUCCEEDED(hr)) hr = stream_->WriteLong(static_cast<DWORD>(bitmap->header->biHeight));
  count = GetImageBytesForFormat(PF_RGB24, bitmap->header->biWidth) *
          static_cast<DWORD>(bitmap->header->biHeight);
  if (SUCCEEDED(hr)) hr = stream_->Write(bitmap->bits, &count);
  // Closing happens whether or not the writes worked. The first write error takes precedence;
  // otherwise a failing close is reported, since it can mean that data did not reach the file.
  const HRESULT closed = stream_->Close();
  return FAILED(hr) ? hr : closed;
}

HRESULT TestTranslator::SaveExtraOptions(IStream* stream) {
  if (stream == nullptr) return E_INVALIDARG;
  ULONG written = 0;
  // A stream may report success after writing fewer bytes, so the count is checked as well.
  return SUCCEEDED(stream->Write(&extra_value, sizeof extra_value, &written)) &&
                 written == sizeof extra_value
             ? S_OK
             : E_FAIL;
}

HRESULT TestTranslator::LoadExtraOptions(IStream* stream) {
  if (stream == nullptr) return E_INVALIDARG;
  ULONG read = 0;
  // Read into a local first, so that a short or failing stream leaves the current option
  // unchanged.
  LONG value = 0;
  if (FAILED(stream->Read(&value, sizeof value, &read)) || read != sizeof value) return E_FAIL;
  extra_value = value;
  return S_OK;
}

}  // namespace pixvert::test
