// The JPEG translator over arbitrary bytes: probe, file information, stored size, and loads
// at full and reduced size, whole and by rows, all through a memory stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/streams/memory_stream.h"
#include "pixvert/formats/jpeg/jpeg_format.h"
#include "translator_round_trip.h"

using pixvert::ComPtr;

namespace {

// Rows into one run of row buffers, checked to come once each, in order, within the picture.
class FuzzRows final : public IPixvertRowSink {
 public:
  // Traps on a second Begin, so one sink serves a single load. The buffer holds kMostRows rows at
  // 3 bytes a pixel, not the whole picture.
  HRESULT Begin(LONG width, LONG height) override {
    if (width <= 0 || height <= 0 || begun_) __builtin_trap();
    begun_ = true;
    width_ = width;
    height_ = height;
    rows_.assign(static_cast<std::size_t>(width) * 3 * kMostRows, 0);
    return S_OK;
  }
  // Hands out pointers into the shared buffer. Each batch starts again at its beginning, so rows
  // of the batch before are overwritten. Rows are packed without padding: at width 5, row 2 of a
  // batch starts at byte 2 * 5 * 3 = 30.
  void Rows(LONG first, LONG count, BYTE** rows) override {
    if (!begun_ || first != next_ || count < 1 || count > kMostRows || first + count > height_) __builtin_trap();
    for (LONG i = 0; i < count; ++i) rows[i] = rows_.data() + static_cast<std::size_t>(i * width_) * 3;
  }
  // Only this call moves next_ on, so the following Rows must start exactly where the finished
  // batch ended.
  void RowsDone(LONG first, LONG count) override {
    if (first != next_ || count < 1 || first + count > height_) __builtin_trap();
    next_ += count;
  }

 private:
  bool begun_ = false;
  LONG width_ = 0, height_ = 0, next_ = 0;
  std::vector<BYTE> rows_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto stream = fuzz::make<IPixvertMemoryStream>(pixvert::MemoryStream::CreateObject, IID_IPixvertMemoryStream);
  auto format = fuzz::make<IPixvertFormat4>(pixvert::JpegFormat::Create, IID_IPixvertFormat4);
  if (!stream || !format) return 0;
  stream->SetBuffer(const_cast<std::uint8_t*>(data), static_cast<DWORD>(size), static_cast<DWORD>(size));
  format->SetStream(stream.get());
  const char* name = "fuzz.jpg";
  // Results are not checked here, so the later calls also run on input that Open refused.
  format->Open(name);
  BITMAPINFOHEADER header{};
  DWORD pixelFormat = 0;
  format->GetInfo(name, &header, &pixelFormat);
  DWORD stored = 0;
  format->GetStoredSize(name, &stored);
  for (LONG denominator : {1, 8}) {
    format->SetLoadScale(1, denominator);
    ComPtr<IPixvertImage2> image;
    // pixelFormat is still 0 if GetInfo set none; the load then asks for RGB24.
    format->Load4(name, pixelFormat != 0 ? pixelFormat : pixvert::PF_RGB24, image.put(), nullptr);
  }
  // The loop leaves the scale at 1/8; it is set back to full size before the rows are read.
  format->SetLoadScale(1, 1);
  ComPtr<IPixvertFormatRows> rows;
  if (SUCCEEDED(format->QueryInterface(IID_IPixvertFormatRows, rows.put_void())) && rows) {
    FuzzRows sink;
    rows->LoadRows(name, pixvert::PF_RGB24, &sink);
  }
  return 0;
}
