// Loading a 3-D studio still. The rows are read at once and decoded from memory, the top line
// into the last memory row. A single-field picture is decoded into every other line of a
// picture of twice the field's height and the other field is rebuilt from it in the video
// layout. Data that ends inside a row, a run past a row's end, or a load the progress sink
// stops, fail with nothing handed out.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/stream_closer.h"
#include "pixvert/core/translator/pix_translator.h"
#include "pixvert/formats/softimage/softimage_format.h"

namespace pixvert {
namespace {

// A plain row of four channels in one packet is the largest a run-length row can shrink from:
// four 3-byte runs of 65,535 pixels.
constexpr std::uint64_t kBestSoftImageRatio = 65535;

// The other field of a single-field picture, rebuilt in the video layout.
HRESULT rebuild_field(IPixvertImage* decoded, DWORD fieldFormat, std::uint16_t fields, IFotrixProgress* progress,
                      ComPtr<IPixvertImage>* result) {
  ComPtr<IPixvertImage> video;
  HRESULT hr = decoded->ConvertSimple(fieldFormat, video.put(), progress);
  if (FAILED(hr)) return hr;
  if (!video) return E_FAIL;
  ComPtr<IPixvertTranslator5> translator;
  hr = NewPixTranslator(translator.put());
  if (FAILED(hr)) return hr;
  hr = translator->ConvertByFormat(video.get(), result->put(), fields);
  if (FAILED(hr)) return hr;
  return *result ? S_OK : E_FAIL;
}

}  // namespace

HRESULT SoftImageFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                                  IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                                  DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *image = nullptr;
  if (stream_ == nullptr) return E_UNEXPECTED;
  const HRESULT hr = load(name, pixelFormat, image, progress, targetInfo, targetBits, targetSize, sizeGiven);
  stream_->SetByteOrder(1);
  return hr;
}

HRESULT SoftImageFormat::load(const char* name, DWORD pixelFormat, IPixvertImage2** result, IFotrixProgress* progress,
                              BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  ProgressScope scope(progress);
  StreamCloser closer{stream_};
  HRESULT hr = stream_->Open(name, kAccessRead);
  if (FAILED(hr)) return hr;
  if (stream_->IsClosed() != S_OK) return E_FAIL;
  stream_->SetByteOrder(2);
  const std::optional<SoftImageFile> file = read_head();
  if (!file) return refuse(E_FAIL, name, "not a 3-D studio still this translator reads");
  const SoftImageHeader& header = file->header;
  const DWORD produced = file->alpha ? PF_RGBA32 : PF_RGB24;
  const bool singleField = header.fields == 1 || header.fields == 2;
  const DWORD fieldFormat = file->alpha ? PF_YUVA4224 : PF_YUV422;
  const std::int64_t width = header.width;
  const std::int64_t height = softimage_picture_height(header);
  if (!picture_size_acceptable(name, width, height, produced, pixelFormat)) return E_FAIL;
  LONG fileSize = 0;
  if (FAILED(stream_->GetSize(&fileSize)) || static_cast<std::uint64_t>(std::max<LONG>(fileSize, 0)) < file->dataOffset)
    return E_FAIL;
  const std::size_t dataSize = static_cast<std::size_t>(fileSize) - file->dataOffset;
  const std::uint64_t pixelBytes = file->alpha ? 4 : 3;
  if (!declared_size_plausible(name, static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(header.height) * pixelBytes,
                               std::max<std::uint64_t>(dataSize, 1), kBestSoftImageRatio))
    return E_FAIL;

  const LONG rows = static_cast<LONG>(height);
  const DWORD decodedAs = singleField ? fieldFormat : produced;
  ProgressInfo record{0, rows, 0, singleField ? (pixelFormat == fieldFormat ? 3 : 4) : (pixelFormat == produced ? 1 : 2)};
  if (progress != nullptr) progress->SetProgressState(record.passCount);

  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  hr = make_load_picture_or_fail(request, produced, static_cast<LONG>(width), rows, &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->header == nullptr) return E_FAIL;
  const std::size_t pitch = GetImageBytesForFormat(produced, static_cast<LONG>(width));
  auto* bits = static_cast<BYTE*>(bitmap->bits);
  std::memset(bits, 0, pitch * static_cast<std::size_t>(rows));

  std::vector<std::uint8_t> data;
  try {
    data.resize(dataSize);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  ExactReader reader(stream_);
  if (!data.empty() && FAILED(reader.read(data.data(), static_cast<DWORD>(data.size())))) return E_FAIL;
  std::size_t at = 0;
  for (LONG line = 0; line < rows; ++line) {
    if (softimage_line_stored(header.fields, static_cast<std::uint32_t>(line))) {
      BYTE* row = bits + static_cast<std::size_t>(rows - 1 - line) * pitch;
      for (const SoftImagePacket& packet : file->packets)
        if (!softimage_decode_packet(data, &at, packet, static_cast<std::size_t>(width), pixelBytes, row))
          return refuse(E_FAIL, name, "the rows break off at line %ld", static_cast<long>(line));
    }
    record.rowsDone = line + 1;
    if (scope.update(record, true) != S_OK) return E_ABORT;
  }

  if (singleField) {
    ComPtr<IPixvertImage> rebuilt;
    hr = rebuild_field(picture.get(), fieldFormat, header.fields, progress, &rebuilt);
    if (FAILED(hr)) return hr;
    picture = std::move(rebuilt);
  }
  ComPtr<IPixvertImage> loaded;
  hr = convert_loaded_picture(request, decodedAs, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  return hand_out_loaded(loaded, fileSize, result);
}

}  // namespace pixvert
