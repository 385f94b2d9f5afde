// Saving a BMP file: the file header, the information header, the colour table of palette
// pictures and the rows from the bottom of the picture up, always uncompressed.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/bmp/bmp_format.h"
#include "formats/bmp/bmp_layout.h"

namespace pixvert {
namespace {

// The picture format a bit count is written from, or 0 for bit counts the files do not take.
DWORD format_for_bits(WORD bits) {
  switch (bits) {
    case 4: return PF_PAL4;
    case 8: return PF_PAL8;
    case 16: return PF_RGB555;
    case 24: return PF_RGB24;
    case 32: return PF_RGBA32;
    default: return 0;
  }
}

struct SaveScope {
  IPixvertStream* stream;
  IFotrixProgress* progress;
  ~SaveScope() {
    if (stream->IsClosed() == S_OK) stream->Close();
    if (progress != nullptr) progress->EndProgress();
  }
};

HRESULT write_bytes(IPixvertStream* stream, const void* data, std::size_t size) {
  DWORD count = static_cast<DWORD>(size);
  const HRESULT hr = stream->Write(data, &count);
  if (FAILED(hr)) return hr;
  return count == size ? S_OK : E_FAIL;
}

}  // namespace

HRESULT BmpFormat::Save4(const char* name, IPixvertImage2* image, DWORD) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  if (std::strlen(name) > kMaxNameLength) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  std::memmove(saveName_, name, std::strlen(name) + 1);
  return save(image, nullptr);
}

HRESULT BmpFormat::save(IPixvertImage2* image, IFotrixProgress* progress) {
  stream_->SetByteOrder(kLittleEndian);
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;

  // The depth chosen with SetDepth, else the picture's own; never the last file's.
  const WORD bits = saveBits_ != 0 ? saveBits_ : source->header->biBitCount;
  DWORD format = format_for_bits(bits);
  if (format == 0) format = source->pixelFormat;
  ComPtr<IPixvertImage> picture = ComPtr<IPixvertImage>::share(image);
  if (format != source->pixelFormat) {
    picture.reset();
    const HRESULT hr = image->ConvertSimple(format, picture.put(), progress);
    if (FAILED(hr)) return hr;
    if (!picture) return E_FAIL;
  }
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->header == nullptr || bitmap->bits == nullptr) return E_FAIL;
  const WORD fileBits = bitmap->header->biBitCount;
  if (format_for_bits(fileBits) != bitmap->pixelFormat)
    return E_INVALIDARG;  // a picture these files cannot hold as it is
  const LONG width = bitmap->header->biWidth;
  const LONG height = std::abs(bitmap->header->biHeight);
  if (width <= 0 || height <= 0) return E_INVALIDARG;

  if (progress != nullptr) progress->BeginProgress();
  SaveScope scope{stream_, progress};
  HRESULT hr = stream_->Open(saveName_, kAccessWrite);
  if (FAILED(hr)) return hr;
  if (stream_->IsClosed() != S_OK) return E_FAIL;

  // The translator header now describes the file written.
  header_.info = BITMAPINFOHEADER{};
  header_.info.biSize = kBmpInfoHeaderSize;
  header_.info.biWidth = width;
  header_.info.biHeight = height;
  header_.info.biPlanes = 1;
  header_.info.biBitCount = fileBits;
  header_.info.biCompression = kBmpUncompressed;
  const std::uint32_t entries = bmp_palette_entries(fileBits);
  const std::uint64_t rowBytes = bmp_row_bytes(fileBits, width);
  const std::uint64_t paletteBytes = std::uint64_t{4} * entries;
  const std::uint64_t fileSize = kBmpHeadersSize + paletteBytes + rowBytes * std::uint64_t(height);
  if (fileSize > 0xFFFFFFFFu) return E_INVALIDARG;
  if (entries > 0)
    std::memcpy(header_.palette.data(), bitmap->header + 1, paletteBytes);

  hr = stream_->WriteWord(kBmpSignature);
  if (SUCCEEDED(hr)) hr = stream_->WriteLong(static_cast<DWORD>(fileSize));
  if (SUCCEEDED(hr)) hr = stream_->WriteLong(0);  // the two reserved words
  if (SUCCEEDED(hr)) hr = stream_->WriteLong(static_cast<DWORD>(kBmpHeadersSize + paletteBytes));
  const BITMAPINFOHEADER& info = header_.info;
  for (DWORD value : {info.biSize, static_cast<DWORD>(info.biWidth), static_cast<DWORD>(info.biHeight)})
    if (SUCCEEDED(hr)) hr = stream_->WriteLong(value);
  if (SUCCEEDED(hr)) hr = stream_->WriteWord(info.biPlanes);
  if (SUCCEEDED(hr)) hr = stream_->WriteWord(info.biBitCount);
  for (DWORD value : {info.biCompression, info.biSizeImage, static_cast<DWORD>(info.biXPelsPerMeter),
                      static_cast<DWORD>(info.biYPelsPerMeter), info.biClrUsed, info.biClrImportant})
    if (SUCCEEDED(hr)) hr = stream_->WriteLong(value);
  if (SUCCEEDED(hr) && entries > 0) hr = write_bytes(stream_, header_.palette.data(), paletteBytes);
  if (FAILED(hr)) return hr;

  // Bottom row first: bottom-up pictures in memory order, top-down ones from their end.
  const std::size_t pitch = GetImageBytesForFormat(bitmap->pixelFormat, width);
  if (pitch < rowBytes) return E_FAIL;
  const bool topDown = bitmap->header->biHeight < 0;
  const auto* memory = static_cast<const BYTE*>(bitmap->bits);
  ProgressInfo record{0, height, 0, 1};
  for (LONG row = 0; row < height; ++row) {
    if (progress != nullptr) {
      record.rowsDone = row;
      if (progress->UpdateProgress(&record) == S_FALSE) return E_ABORT;
    }
    const std::size_t memoryRow = topDown ? height - 1 - row : row;
    hr = write_bytes(stream_, memory + memoryRow * pitch, rowBytes);
    if (FAILED(hr)) return hr;
  }
  if (progress != nullptr) {
    record.rowsDone = height;
    if (progress->UpdateProgress(&record) == S_FALSE) return E_ABORT;
  }
  return stream_->Close();
}

}  // namespace pixvert
