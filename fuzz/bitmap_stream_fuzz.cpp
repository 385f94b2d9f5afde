// Fuzz target for the compact picture's "CBM1" stream: loads the input, and when it loads,
// saves it, reloads the saved stream and blits it into small bottom-up and top-down targets.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ctlkit/bitmap.h"
#include "pictures/rle_codecs.h"
#include "memory_stream.h"

namespace {

// Owns one non-delegating reference, so each early return in the fuzz target also frees the
// picture.
struct Bitmap {
  Bitmap() {
    HRESULT hr = S_OK;
    object = static_cast<ctlkit::NorvBitmap*>(ctlkit::NorvBitmap::CreateObject(nullptr, &hr));
    object->NonDelegatingAddRef();
  }
  ~Bitmap() { object->NonDelegatingRelease(); }
  ctlkit::NorvBitmap* object;
};

void Blit(ctlkit::NorvBitmap* bitmap, long width, long height, long offset) {
  // A negative height marks a top-down target, so the rows are counted by its absolute value: -5
  // still needs 5 rows.
  std::vector<BYTE> bits(ctlkit::Stride24(width) * std::size_t(height < 0 ? -height : height));
  BITMAPINFOHEADER header{};
  header.biWidth = width;
  header.biHeight = height;
  SNorvBitMap target{&header, ctlkit::kBitmapRgb24, bits.data()};
  bitmap->Blit(&target, offset, -offset, -offset, offset, 0, 0, 0);
  bitmap->Blit(&target, 0, 0, 0, 0, width, height, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IStream* input = norv::fuzz::InputStream(data, size);
  Bitmap bitmap;
  const HRESULT loaded = bitmap.object->Load(input);
  input->Release();
  long width = 0, height = 0;
  // Input that does not load is an ordinary outcome and ends the run quietly.
  if (loaded != S_OK || bitmap.object->GetInfo(&width, &height, nullptr) != S_OK) return 0;

  IStream* saved = norv::fuzz::MemoryStream();
  // From here on failure is a finding: a picture that loaded must save, and its own saved stream
  // must load again.
  if (bitmap.object->Save(saved, TRUE) != S_OK) std::abort();
  // Saving leaves the position behind the written data, so the reload has to start from the
  // beginning.
  saved->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  Bitmap again;
  if (again.object->Load(saved) != S_OK) std::abort();
  saved->Release();

  Blit(again.object, 7, 5, 2);
  Blit(again.object, 7, -5, 1);
  // The picture's own size is used only up to 64 by 64, which keeps the target buffer small
  // whatever the input claims.
  if (width > 0 && height > 0 && width <= 64 && height <= 64) Blit(again.object, width, height, 0);
  return 0;
}
