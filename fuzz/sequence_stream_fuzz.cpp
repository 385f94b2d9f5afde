// Fuzz target for the picture-sequence stream: reads the input, and when it reads, saves the
// sequence, reads the saved stream again and draws every frame into a small target.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ctlkit/picture_sequence.h"
#include "win/com.h"
#include "memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IStream* input = norv::fuzz::InputStream(data, size);
  HRESULT hr = E_FAIL;
  const ctlkit::PictureSequence sequence(input, &hr);
  input->Release();
  if (FAILED(hr) || sequence.count() == 0) return 0;

  IStream* saved = norv::fuzz::MemoryStream();
  // A name the scrambler would cut, or an empty frame, is not saved.
  if (sequence.Save(saved) != S_OK) {
    saved->Release();
    return 0;
  }
  saved->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  const ctlkit::PictureSequence again(saved, &hr);
  saved->Release();
  if (hr != S_OK || again.count() != sequence.count()) std::abort();

  std::vector<BYTE> bits(8 * 3 * 4);
  BITMAPINFOHEADER header{};
  header.biWidth = 8;
  header.biHeight = 4;
  SNorvBitMap target{&header, 0x400, bits.data()};
  for (long i = 0; i < again.count(); ++i) {
    INorvBitmap* frame = nullptr;
    if (again.GetAt(i, &frame) != S_OK) std::abort();
    frame->Blit(&target, 1, 1, 0, 0, 8, 4, 0);
    frame->Release();
  }
  return 0;
}
