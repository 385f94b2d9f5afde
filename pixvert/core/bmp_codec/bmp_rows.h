// The converter nodes that move rows between a BMP file and a conversion chain: a row reader
// (plain, RLE8 and RLE4 rows), a row writer (plain rows), and the two pipes that join a
// stream, a chain and a picture's rows.
#pragma once

#include <memory>
#include <vector>

#include "pixvert/core/engine/picture_converter.h"
#include "pixvert/image.h"
#include "pixvert/stream.h"

namespace pixvert {

class BmpRowReader final : public PictureConverter {
 public:
  HRESULT Configure(std::uint32_t compression, std::uint32_t rows, std::int32_t width,
                    std::uint32_t compressedSize, int bits, bool dibRows);
  // Reads up to `count` rows into `output` (the output side's stride apart); `count` comes
  // back as the rows delivered. Run-length data and 1- and 4-bit rows are read whole on the
  // first call and handed out from there.
  HRESULT ReadRows(IPixvertStream* stream, std::uint8_t* output, std::uint32_t& count);

 private:
  HRESULT load_picture(IPixvertStream* stream);

  std::uint32_t compression_ = 0;
  std::uint32_t compressedSize_ = 0;
  int bits_ = 0;
  std::uint32_t rows_ = 0;
  std::uint32_t rowsDelivered_ = 0;
  std::uint32_t fileRowBytes_ = 0;
  bool loaded_ = false;
  std::vector<std::uint8_t> picture_;  // the unpacked or decoded rows, output stride apart
};

class BmpRowWriter final : public PictureConverter {
 public:
  // `inputBytesPerPixel` below 1 for 1- and 4-bit files: the rows come packed already.
  HRESULT Configure(std::uint32_t compression, std::uint32_t rows, std::int32_t width,
                    std::uint32_t compressedSize, int bits, bool dibRows,
                    float inputBytesPerPixel = 1.0f);
  // Writes `count` rows at `input` (the input side's stride apart); `count` comes back as the
  // rows written. E_NOTIMPL for run-length compression.
  HRESULT WriteRows(const std::uint8_t* input, std::uint32_t& count, IPixvertStream* stream);
  // E_NOTIMPL with compression, S_OK without.
  HRESULT CanWrite() const { return compression_ != 0 ? E_NOTIMPL : S_OK; }

 private:
  // 1- and 4-bit rows: one byte a pixel in, packed into a zeroed file row.
  void pack_row(const std::uint8_t* in, std::uint8_t* out) const;

  std::uint32_t compression_ = 0;
  int bits_ = 0;
  std::uint32_t compressedSize_ = 0;
  bool packInput_ = false;
  std::uint32_t fileRowBytes_ = 0;
};

// Reader (head) and chain (tail, or none): rows from a stream into a picture's rows.
class BmpReadPipe final : public PictureConverter {
 public:
  HRESULT Configure(std::unique_ptr<BmpRowReader> reader, std::unique_ptr<ConverterNode> chain,
                    std::int32_t width);
  // Fills the free rows of `output`; `rowsDone` grows by the rows delivered.
  HRESULT Fill(IPixvertStream* stream, RowBuffer& output, std::uint32_t& rowsDone);

 private:
  BmpRowReader* reader_ = nullptr;
};

// Chain (head, or none) and writer (tail): a picture's rows into a stream.
class BmpWritePipe final : public PictureConverter {
 public:
  HRESULT Configure(std::unique_ptr<ConverterNode> chain, std::unique_ptr<BmpRowWriter> writer,
                    std::int32_t width);
  // One step: rows from `input` through the chain to the writer. `rowsDone` grows by the input
  // rows the chain consumed in its first pass, and by the rows written in a later pass.
  HRESULT Step(RowBuffer& input, IPixvertStream* stream, std::uint32_t& rowsDone);
  // The whole picture: every pass over `rows` rows, the progress sink asked before each step
  // (an answer of 1 stops with E_ABORT).
  HRESULT RunAll(RowBuffer& input, IPixvertStream* stream, std::uint32_t rows,
                 IFotrixProgress* progress);

 private:
  HRESULT write_buffered(IPixvertStream* stream, std::uint32_t& written);

  ConverterNode* chain_ = nullptr;
  BmpRowWriter* writer_ = nullptr;
};

}  // namespace pixvert
