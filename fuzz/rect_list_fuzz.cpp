// Fuzz target for a look's cut-out list record: loads the input, and when it loads, saves it,
// checks that the saved record loads to the same entries, and writes the look over a
// background of the size the record names.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ctlkit/bitmap.h"
#include "ctlkit/rect_list.h"
#include "memory_stream.h"

namespace {

// Backgrounds larger than this are not made; the record's own checks are what is fuzzed.
constexpr std::int64_t kMostPixels = 1 << 20;

void WriteLook(const ctlkit::RectList& list) {
  const std::int64_t width = list.width(), height = list.height();
  if (width < 1 || height < 1 || width * height > kMostPixels) return;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = LONG(width);
  header.biHeight = LONG(height);
  header.biPlanes = 1;
  header.biBitCount = 24;
  const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
  std::vector<BYTE> background(stride * std::size_t(height), 0x40);
  std::vector<BYTE> target(background.size());
  const SNorvBitMap from{&header, ctlkit::kBitmapRgb24, background.data()};
  const SNorvBitMap to{&header, ctlkit::kBitmapRgb24, target.data()};
  if (list.FromBitmapDiff(from, to) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IStream* input = norv::fuzz::InputStream(data, size);
  ctlkit::RectList list;
  const HRESULT loaded = list.Load(input);
  input->Release();
  if (loaded != S_OK) return 0;

  IStream* saved = norv::fuzz::MemoryStream();
  if (list.Save(saved) != S_OK) std::abort();
  saved->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  ctlkit::RectList again;
  if (again.Load(saved) != S_OK) std::abort();
  saved->Release();
  if (again.entries().size() != list.entries().size() || again.width() != list.width()) std::abort();
  for (std::size_t i = 0; i < list.entries().size(); ++i) {
    if (again.entries()[i].pixels != list.entries()[i].pixels) std::abort();
  }
  WriteLook(again);
  return 0;
}
