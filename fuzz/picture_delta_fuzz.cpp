// Fuzz target for the picture delta's stored block: loads the input, and when it loads, saves
// and reloads it, then applies it to small pictures of the delta's size (and of a fixed size).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ctlkit/picture_delta.h"
#include "win/com.h"
#include "memory_stream.h"

namespace {

void ApplyTo(const ctlkit::PictureDelta& delta, LONG width, LONG height) {
  const std::size_t rows = std::size_t(height < 0 ? -height : height);
  const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t{3};
  std::vector<BYTE> source(stride * rows, 0x33), destination(stride * rows);
  BITMAPINFOHEADER header{};
  header.biWidth = width;
  header.biHeight = height;
  header.biBitCount = 24;
  const SNorvBitMap from{&header, delta.pixel_format(), source.data()};
  const SNorvBitMap to{&header, delta.pixel_format(), destination.data()};
  delta.ApplyToBits(&from, &to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IStream* input = norv::fuzz::InputStream(data, size);
  ctlkit::PictureDelta delta;
  const HRESULT loaded = delta.Load(input);
  input->Release();
  if (loaded != S_OK) return 0;

  if (!delta.runs().empty()) {
    IStream* saved = norv::fuzz::MemoryStream();
    if (delta.Save(saved) != S_OK) std::abort();
    saved->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    ctlkit::PictureDelta again;
    if (again.Load(saved) != S_OK || again.runs().size() != delta.runs().size()) std::abort();
    saved->Release();
  }
  ApplyTo(delta, 5, 3);
  const LONG width = delta.width(), height = delta.height();
  if (width > 0 && width <= 64 && height >= -64 && height <= 64) ApplyTo(delta, width, height);
  return 0;
}
