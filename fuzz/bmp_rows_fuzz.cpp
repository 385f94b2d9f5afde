// The BMP codec's header reader and row reader (plain, RLE8 and RLE4 rows, with the palette
// expander for small depths) over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pixvert/core/bmp_codec/bmp_codec.h"
#include "pixvert/core/bmp_codec/bmp_rows.h"
#include "pixvert/core/streams/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HRESULT hr = S_OK;
  auto* object = pixvert::MemoryStream::CreateObject(nullptr, &hr);
  pixvert::ComPtr<IPixvertStream> stream;
  if (object == nullptr ||
      FAILED(object->NonDelegatingQueryInterface(IID_IPixvertStream, stream.put_void())))
    return 0;
  stream->Open("fuzz", pixvert::kAccessReadWrite);
  DWORD count = static_cast<DWORD>(size);
  if (size > 0) stream->Write(data, &count);

  // The bytes are viewed as a BITMAPINFOHEADER, whose 32-bit fields need the alignment. The array
  // must outlive the codec that is given it.
  alignas(4) std::uint8_t room[pixvert::kBmpInfoRoom] = {};
  pixvert::BmpCodec codec(reinterpret_cast<BITMAPINFOHEADER*>(room));
  if (codec.Probe(stream.get()) != S_OK || codec.ReadHeader(stream.get()) != S_OK) return 0;
  const std::int64_t width = codec.GetWidth(), rows = codec.GetHeight();
  // The sides are held in 64 bits so that their product cannot overflow before the test. 1024 by
  // 1024 is just allowed; one more column is not.
  if (width <= 0 || rows <= 0 || width * rows > (1 << 20)) return 0;  // keep runs short
  // Row data begins where the file header says, not necessarily right after the headers just read.
  stream->Seek(static_cast<LONG>(codec.file_header().offBits), pixvert::kSeekFromStart);

  // Stays null above 8 bits per pixel, where no palette has to be expanded.
  std::unique_ptr<pixvert::ConverterNode> chain;
  if (codec.GetBitCount() <= 8) {
    chain = std::make_unique<pixvert::ConverterNode>();
    if (chain->Configure(codec.CreateExpander(static_cast<std::uint32_t>(rows), nullptr), nullptr,
                         static_cast<std::int32_t>(width), true, true) != S_OK)
      return 0;
  }
  pixvert::BmpReadPipe pipe;
  if (FAILED(pipe.Configure(codec.CreateReader(true), std::move(chain), static_cast<std::int32_t>(width))))
    return 0;
  // The output side is read only after Configure has succeeded, and the buffer is sized from its
  // padded rows.
  const std::size_t stride = pipe.output_side().paddedRowBytes;
  std::vector<std::uint8_t> out(stride * static_cast<std::size_t>(rows));
  pixvert::RowBuffer output;
  output.Attach(out.data(), static_cast<std::uint32_t>(rows), stride, pipe.output_side().rowBytes, false);
  std::uint32_t done = 0;
  while (done < rows) {
    const std::uint32_t before = done;
    // Fill moves done forward. A call that succeeds without adding a row also ends the loop, which
    // would otherwise never finish on input that runs out early.
    if (FAILED(pipe.Fill(stream.get(), output, done)) || done == before) break;
  }
  return 0;
}
