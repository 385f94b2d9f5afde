/*
 * Moves pixel rows between a bitmap stream and memory, and joins that to a conversion chain. The
 * reader passes plain rows of 8 bits or more straight through, but decodes run-length and 1- and
 * 4-bit pictures whole on the first call and hands out rows from that copy. The writer pads or
 * packs one row at a time. Each pipe owns its reader or writer and an optional chain, with a row
 * buffer between the two when there is a chain. Row counts go in as the most allowed and come back
 * as what was done, and the buffers are advanced by those results.
 */
#include "pixvert/core/bmp_codec/bmp_rows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pixvert/core/bmp_codec/bmp_codec.h"
#include "pixvert/core/bmp_codec/bmp_rle.h"

namespace pixvert {
namespace {

// Bytes left in the stream after its position; none at or past its end. A stream that was
// sent far (a file's pixel offset is whatever it says) tells a position past 2 GiB as negative,
// so both are checked before the difference is taken, and it is taken in 64 bits.
std::uint64_t bytes_left(IPixvertStream* stream) {
  LONG size = 0, position = 0;
  if (FAILED(stream->GetSize(&size)) || FAILED(stream->Tell(&position))) return 0;
  if (size <= 0 || position < 0 || position >= size) return 0;
  return static_cast<std::uint64_t>(std::int64_t{size} - std::int64_t{position});
}

}  // namespace

// ---- BmpRowReader ------------------------------------------------------------------------

HRESULT BmpRowReader::Configure(std::uint32_t compression, std::uint32_t rows, std::int32_t width,
                                std::uint32_t compressedSize, int bits, bool dibRows) {
  // The delivery state is not reset here, so a configured reader serves one run through one
  // picture, from the first row on.
  if (width < 0) return E_INVALIDARG;
  compression_ = compression;
  compressedSize_ = compressedSize;
  bits_ = bits;
  rows_ = rows;
  width_ = width;
  fileRowBytes_ = bmp_file_row_bytes(width, bits);
  // Run-length rows have no fixed place in the stream, and pixels under 8 bits are unpacked to a
  // byte each; both kinds are decoded as a whole picture, and `out_` is then set for all rows
  // instead of one.
  const bool whole = compression != BI_RGB || bits < 8;
  in_.set(bits / 8.0f, width, true, 1);
  out_.set(bits < 8 ? 1.0f : bits / 8.0f, width, dibRows, whole ? rows : 1);
  return S_OK;
}

HRESULT BmpRowReader::load_picture(IPixvertStream* stream) {
  const std::size_t stride = out_.paddedRowBytes;
  try {
    // The zero fill matters for run-length data: pixels that a delta or an early end of line skips
    // are not written by the decoder and stay at colour index 0.
    picture_.assign(static_cast<std::size_t>(rows_) * stride, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    return E_OUTOFMEMORY;
  }
  const std::uint64_t left = bytes_left(stream);
  std::vector<std::uint8_t> data;
  if (compression_ == BI_RLE8 || compression_ == BI_RLE4) {
    if ((compression_ == BI_RLE8 && bits_ != 8) || (compression_ == BI_RLE4 && bits_ != 4)) return E_FAIL;
    // A header may give the compressed size as 0; then all that is left of the stream is taken. A
    // stated size is cut to what is left, so the allocation below cannot exceed the stream.
    const std::uint64_t size = compressedSize_ != 0 ? std::min<std::uint64_t>(compressedSize_, left) : left;
    if (size == 0) return E_FAIL;  // no runs at all: the pixels lie outside the file
    data.resize(static_cast<std::size_t>(size));
    DWORD count = static_cast<DWORD>(size);
    if (HRESULT hr = stream->Read(data.data(), &count); FAILED(hr)) return hr;
    // A short read is not an error in itself here: the decoder gets the bytes that came and fails
    // only if they end inside an escape or an absolute run.
    data.resize(count);
    return decode_bmp_rle(data, compression_ == BI_RLE4, picture_.data(), rows_,
                          static_cast<std::uint32_t>(width_), stride);
  }
  if (compression_ != BI_RGB || (bits_ != 1 && bits_ != 4)) return E_FAIL;
  const std::uint64_t size = static_cast<std::uint64_t>(rows_) * fileRowBytes_;
  // Checked before the buffer is made, so a header claiming a huge picture over a small stream
  // costs no memory for file data. Three rows of five 4-bit pixels need 3 x 4 = 12 bytes.
  if (size > left) return E_FAIL;
  data.resize(static_cast<std::size_t>(size));
  DWORD count = static_cast<DWORD>(size);
  if (HRESULT hr = stream->Read(data.data(), &count); FAILED(hr)) return hr;
  if (count != size) return E_FAIL;
  for (std::uint32_t r = 0; r < rows_; ++r) {
    const std::uint8_t* in = data.data() + static_cast<std::size_t>(r) * fileRowBytes_;
    std::uint8_t* out = picture_.data() + static_cast<std::size_t>(r) * stride;
    // The leftmost pixel sits in the highest bits. At 1 bit, pixel 10 is in byte 1, shifted right
    // by 7 - 2 = 5; at 4 bits, pixel 3 is the low nibble of byte 1.
    for (std::int32_t x = 0; x < width_; ++x)
      out[x] = bits_ == 1 ? (in[x / 8] >> (7 - x % 8)) & 1
                          : (x % 2 == 0 ? in[x / 2] >> 4 : in[x / 2] & 0x0F);
  }
  return S_OK;
}

HRESULT BmpRowReader::ReadRows(IPixvertStream* stream, std::uint8_t* output, std::uint32_t& count) {
  if (stream == nullptr || output == nullptr) return E_INVALIDARG;
  // Once all rows are delivered this makes the count 0, and the call succeeds with nothing done. A
  // caller has to watch the count to notice the end.
  count = std::min(count, rows_ - rowsDelivered_);
  const std::size_t stride = out_.paddedRowBytes;
  if (compression_ == BI_RGB && bits_ >= 8) {
    if (bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32) return E_FAIL;
    // The stream is read in padded file rows, but the output may want fewer bytes a row; taking
    // the smaller size keeps the copy inside both rows.
    const std::size_t rowBytes = std::min<std::size_t>(out_.rowBytes, fileRowBytes_);
    std::vector<std::uint8_t> row(fileRowBytes_);
    std::uint32_t done = 0;
    for (; done < count; ++done) {
      DWORD bytes = fileRowBytes_;
      if (HRESULT hr = stream->Read(row.data(), &bytes); FAILED(hr)) return hr;
      if (bytes != fileRowBytes_) break;
      std::memcpy(output + done * stride, row.data(), rowBytes);
    }
    // After a short read the complete rows before it still count as delivered, and `count` reports
    // them alongside E_FAIL.
    rowsDelivered_ += done;
    const bool shortRead = done < count;
    count = done;
    return shortRead ? E_FAIL : S_OK;
  }
  // The flag is set only after a successful load. Later calls copy from `picture_` and do not
  // touch the stream.
  if (!loaded_) {
    if (HRESULT hr = load_picture(stream); FAILED(hr)) {
      count = 0;
      return hr;
    }
    loaded_ = true;
  }
  std::memcpy(output, picture_.data() + static_cast<std::size_t>(rowsDelivered_) * stride,
              static_cast<std::size_t>(count) * stride);
  rowsDelivered_ += count;
  return S_OK;
}

// ---- BmpRowWriter ------------------------------------------------------------------------

HRESULT BmpRowWriter::Configure(std::uint32_t compression, std::uint32_t rows, std::int32_t width,
                                std::uint32_t compressedSize, int bits, bool dibRows,
                                float inputBytesPerPixel) {
  if (width < 0) return E_INVALIDARG;
  compression_ = compression;
  bits_ = bits;
  compressedSize_ = compressedSize;
  width_ = width;
  fileRowBytes_ = bmp_file_row_bytes(width, bits);
  // One byte per pixel has to be packed for 1 and 4 bits. An input of less than a byte per pixel
  // is taken as packed already and is copied like the deeper formats.
  packInput_ = bits < 8 && inputBytesPerPixel >= 1.0f;
  in_.set(packInput_ ? 1.0f : bits / 8.0f, width, dibRows, 1);
  out_.set(bits / 8.0f, width, true, 1);
  (void)rows;
  return S_OK;
}

HRESULT BmpRowWriter::WriteRows(const std::uint8_t* input, std::uint32_t& count,
                                IPixvertStream* stream) {
  if (compression_ == BI_RLE8 || compression_ == BI_RLE4) {
    count = 0;
    return E_NOTIMPL;
  }
  if (compression_ != BI_RGB || (bits_ != 1 && bits_ != 4 && bits_ != 8 && bits_ != 16 &&
                                 bits_ != 24 && bits_ != 32)) {
    count = 0;
    return E_FAIL;
  }
  // A null input is accepted for a count of 0, which then writes nothing and succeeds.
  if (stream == nullptr || (input == nullptr && count != 0)) return E_INVALIDARG;
  // One file row at a time through one buffer, so that a save costs no more memory than a
  // row above the picture, however many rows a call is handed.
  std::vector<std::uint8_t> row;
  try {
    row.resize(fileRowBytes_);
  } catch (const std::bad_alloc&) {
    count = 0;
    return E_OUTOFMEMORY;
  }
  const std::size_t copied = std::min<std::size_t>(in_.rowBytes, fileRowBytes_);
  std::uint32_t written = 0;
  for (; written < count; ++written) {
    const std::uint8_t* in = input + static_cast<std::size_t>(written) * in_.paddedRowBytes;
    if (packInput_) {
      // pack_row only sets bits, so what the previous row left in the buffer has to be cleared
      // first.
      std::fill(row.begin(), row.end(), std::uint8_t{0});
      pack_row(in, row.data());
    } else {
      std::memcpy(row.data(), in, copied);  // the tail past `copied` stays zero padding
    }
    DWORD bytes = fileRowBytes_;
    if (HRESULT hr = stream->Write(row.data(), &bytes); FAILED(hr)) {
      // Only rows written in full are reported, so the caller can release just those from its
      // buffer.
      count = written;
      return hr;
    }
    if (bytes != fileRowBytes_) break;
  }
  const bool shortWrite = written < count;
  count = written;
  return shortWrite ? E_FAIL : S_OK;
}

// At 1 bit any value but 0 sets the pixel: 1, 0, 1 becomes 0xA0. At 4 bits the low nibble is kept
// and the even pixel goes high: 3, 10 becomes 0x3A. `out` must be zeroed beforehand.
void BmpRowWriter::pack_row(const std::uint8_t* in, std::uint8_t* out) const {
  for (std::int32_t x = 0; x < width_; ++x) {
    if (bits_ == 1) {
      if (in[x] != 0) out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    } else {
      out[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? (in[x] & 0x0F) << 4 : in[x] & 0x0F);
    }
  }
}

// ---- BmpReadPipe -------------------------------------------------------------------------

HRESULT BmpReadPipe::Configure(std::unique_ptr<BmpRowReader> reader,
                               std::unique_ptr<ConverterNode> chain, std::int32_t width) {
  if (reader == nullptr) return E_INVALIDARG;
  // `reader_` is a plain pointer for calling ReadRows; `input_` owns the object, so the pointer
  // has to be taken before the move.
  reader_ = reader.get();
  input_ = std::move(reader);
  if (chain == nullptr) {
    PrepareFromInput();
    width_ = width;
    return S_OK;
  }
  second_ = std::move(chain);
  return PrepareBetween(width);
}

HRESULT BmpReadPipe::Fill(IPixvertStream* stream, RowBuffer& output, std::uint32_t& rowsDone) {
  std::uint32_t free = 0;
  std::uint8_t* to = nullptr;
  output.TakeWriteRow(&free, &to);
  if (second_ == nullptr) {
    std::uint32_t count = free;
    // The count is set even when the read fails, so that rows which did arrive are entered in the
    // output before the error goes back.
    const HRESULT hr = free > 0 ? reader_->ReadRows(stream, to, count) : (count = 0, S_OK);
    if (HRESULT set = output.SetWriteRow(count); FAILED(set)) return set;
    rowsDone += count;
    return hr;
  }
  std::uint32_t room = 0;
  std::uint8_t* at = nullptr;
  buffer_->TakeWriteRow(&room, &at);
  // With no room in the middle buffer nothing is read, and the chain works on the rows already
  // waiting there. That lets a chain that has fallen behind catch up.
  std::uint32_t read = room;
  const HRESULT readResult = room > 0 ? reader_->ReadRows(stream, at, read) : (read = 0, S_OK);
  if (HRESULT set = buffer_->SetWriteRow(read); FAILED(set)) return set;
  if (FAILED(readResult)) return readResult;
  std::uint32_t readable = 0;
  std::uint8_t* from = nullptr;
  buffer_->TakeReadRow(&readable, &from);
  // Run takes the rows available and the room free, and changes both to what it used and made.
  // Only used rows are released below; the rest wait for the next call. A call may thus succeed
  // and add nothing to `rowsDone`.
  std::uint32_t produced = free;
  const HRESULT hr = second_->Run(from, readable, to, produced);
  if (FAILED(hr)) return hr;
  if (HRESULT set = buffer_->SetReadRow(readable); FAILED(set)) return set;
  if (HRESULT set = output.SetWriteRow(produced); FAILED(set)) return set;
  rowsDone += produced;
  return S_OK;
}

// ---- BmpWritePipe ------------------------------------------------------------------------

HRESULT BmpWritePipe::Configure(std::unique_ptr<ConverterNode> chain,
                                std::unique_ptr<BmpRowWriter> writer, std::int32_t width) {
  if (writer == nullptr) return E_INVALIDARG;
  writer_ = writer.get();
  if (chain == nullptr) {
    // The node that takes the caller's rows is kept in `input_`: the writer itself here, the chain
    // below. `writer_` and `chain_` only point at the owned nodes.
    input_ = std::move(writer);
    PrepareFromInput();
    width_ = width;
    return S_OK;
  }
  chain_ = chain.get();
  input_ = std::move(chain);
  second_ = std::move(writer);
  return PrepareBetween(width);
}

HRESULT BmpWritePipe::write_buffered(IPixvertStream* stream, std::uint32_t& written) {
  std::uint32_t readable = 0;
  std::uint8_t* from = nullptr;
  buffer_->TakeReadRow(&readable, &from);
  written = readable;
  const HRESULT hr = readable > 0 ? writer_->WriteRows(from, written, stream) : S_OK;
  // Done before the write's result is returned, so rows that reached the stream are released and
  // not written again.
  if (HRESULT set = buffer_->SetReadRow(written); FAILED(set)) return set;
  return hr;
}

HRESULT BmpWritePipe::Step(RowBuffer& input, IPixvertStream* stream, std::uint32_t& rowsDone) {
  std::uint32_t readable = 0;
  std::uint8_t* from = nullptr;
  input.TakeReadRow(&readable, &from);
  if (chain_ == nullptr) {
    std::uint32_t written = readable;
    const HRESULT hr = readable > 0 ? writer_->WriteRows(from, written, stream) : S_OK;
    if (HRESULT set = input.SetReadRow(written); FAILED(set)) return set;
    rowsDone += written;
    return hr;
  }
  // Taken before Run, so that the input and the progress count of this step go by the same pass
  // even if Run moves the chain on.
  const bool firstPass = chain_->GetCurrentPass() <= 1;
  std::uint32_t consumed = 0;
  // When the chain has no pass left to run, the step only writes out what the middle buffer still
  // holds.
  if (chain_->GetPassCount() >= chain_->GetCurrentPass()) {
    std::uint32_t room = 0;
    std::uint8_t* at = nullptr;
    buffer_->TakeWriteRow(&room, &at);
    // Input rows are used up in the first pass alone; later passes run with a null input and a
    // count of 0, and leave the caller's buffer where it is.
    consumed = firstPass ? readable : 0;
    std::uint32_t produced = room;
    const HRESULT hr = chain_->Run(firstPass ? from : nullptr, consumed, at, produced);
    if (FAILED(hr)) return hr;
    if (HRESULT set = buffer_->SetWriteRow(produced); FAILED(set)) return set;
  }
  if (HRESULT set = input.SetReadRow(consumed); FAILED(set)) return set;
  std::uint32_t written = 0;
  const HRESULT hr = write_buffered(stream, written);
  // The first pass counts rows taken in, so a chain that gathers rows before giving any still
  // shows progress. Later passes take none in and count rows written.
  rowsDone += firstPass ? consumed : written;
  return hr;
}

HRESULT BmpWritePipe::RunAll(RowBuffer& input, IPixvertStream* stream, std::uint32_t rows,
                             IFotrixProgress* progress) {
  // Without a chain there is one pass, straight from the input to the writer. `rows` is the target
  // for each pass, not for all together.
  const int passes = chain_ != nullptr ? chain_->GetPassCount() : 1;
  for (int pass = 0; pass < passes; ++pass) {
    if (chain_ != nullptr) chain_->Begin();
    std::uint32_t done = 0;
    while (done < rows) {
      // Asked before every step, with rows done in this pass and the pass number from 0. An answer
      // of 1 stops with E_ABORT, leaving the rows already written in the stream.
      if (progress != nullptr) {
        ProgressInfo info{static_cast<std::int32_t>(done), static_cast<std::int32_t>(rows), pass, passes};
        if (progress->UpdateProgress(&info) == 1) return E_ABORT;
      }
      const std::uint32_t before = done;
      if (HRESULT hr = Step(input, stream, done); FAILED(hr)) return hr;
      if (done == before) return E_FAIL;  // nothing moved: the rows are not there
    }
    if (chain_ != nullptr) chain_->End();
  }
  return S_OK;
}

}  // namespace pixvert
