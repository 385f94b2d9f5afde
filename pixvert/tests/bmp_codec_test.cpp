/*
 * Checks the BMP codec piece by piece, with files built as byte vectors and held in memory
 * streams. The codec does not own its info header: a test supplies a HeaderRoom, ReadHeader fills
 * it and WriteHeader takes it from there, so the buffer has to outlive the codec. Reading goes
 * ReadHeader, a seek to the pixel offset, then a BmpReadPipe filled until no rows are left;
 * writing goes palette, WriteHeader, then bmp_write_rows. Rows run bottom line first throughout.
 * The last test exchanges files with ImageMagick and is skipped where that is not installed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "pixvert/core/bmp_codec/bmp_codec.h"
#include "pixvert/core/bmp_codec/bmp_rle.h"
#include "pixvert/core/bmp_codec/bmp_rows.h"
#include "pixvert/core/bmp_codec/bmp_save.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/streams/memory_stream.h"
#include "norv/test_support.h"

namespace {

using pixvert::ComPtr;
using Bytes = std::vector<BYTE>;

// Hands back a stream already open for reading and writing, holding the bytes and standing at its
// first byte. An empty vector gives an empty stream, which the writing tests use as their target.
ComPtr<IPixvertStream> stream_with(const Bytes& bytes) {
  HRESULT hr = S_OK;
  auto* object = pixvert::MemoryStream::CreateObject(nullptr, &hr);
  ComPtr<IPixvertStream> stream;
  EXPECT_EQ(object->NonDelegatingQueryInterface(IID_IPixvertStream, stream.put_void()), S_OK);
  EXPECT_EQ(stream->Open("bmp", pixvert::kAccessReadWrite), S_OK);
  DWORD count = static_cast<DWORD>(bytes.size());
  // The data pointer of an empty vector may be null, so nothing is written in that case.
  if (count > 0) {
    EXPECT_EQ(stream->Write(bytes.data(), &count), S_OK);
  }
  // Writing moves the position to the end; without the rewind the first read would find nothing.
  stream->Seek(0, pixvert::kSeekFromStart);
  return stream;
}

// Seeks to the start and reads everything, so the position the stream had before is lost.
Bytes contents(IPixvertStream* stream) {
  LONG size = 0;
  stream->GetSize(&size);
  Bytes bytes(static_cast<std::size_t>(size));
  stream->Seek(0, pixvert::kSeekFromStart);
  DWORD count = static_cast<DWORD>(size);
  stream->Read(bytes.data(), &count);
  return bytes;
}

// A header buffer with room for the colour table.
struct HeaderRoom {
  // Aligned so that the casts below give a properly placed header, and zeroed so that the whole
  // buffer, colour table included, can be compared byte for byte.
  alignas(4) BYTE bytes[pixvert::kBmpInfoRoom] = {};
  BITMAPINFOHEADER* get() { return reinterpret_cast<BITMAPINFOHEADER*>(bytes); }
  RGBQUAD* palette() { return reinterpret_cast<RGBQUAD*>(bytes + sizeof(BITMAPINFOHEADER)); }
  HeaderRoom(LONG width, LONG height, WORD bits, DWORD compression = BI_RGB) {
    *get() = BITMAPINFOHEADER{};
    get()->biSize = 40;
    get()->biWidth = width;
    get()->biHeight = height;
    get()->biPlanes = 1;
    get()->biBitCount = bits;
    get()->biCompression = compression;
  }
};

// Reads four bytes, low byte first; the caller makes sure that at + 3 is inside the buffer. The
// top byte is widened to unsigned before the shift, because 0x80 << 24 does not fit a signed int.
std::uint32_t le32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(BmpCodec, WritesFileHeadersByDepth) {
  struct Case {
    LONG width, height;
    WORD bits;
    // The file size counts rows that are not written yet: 54 header bytes, 4 bytes per palette
    // entry, then the padded rows. At 33 x 1 and 1 bit, 33 bits take 5 bytes, padded to 8, and two
    // colours take 8, so 8 + 8 + 54 = 70 with the pixels at 62.
    std::uint32_t fileSize, offset;
  } cases[] = {
      {5, 2, 24, 86, 54},           // rows of 16 bytes
      {5, 2, 4, 64 + 8 + 54, 118},  // 16 colours
      {5, 2, 8, 1024 + 16 + 54, 1078},
      {33, 1, 1, 8 + 8 + 54, 62},
      {3, 3, 16, 8 * 3 + 54, 54},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits");
    HeaderRoom header(c.width, c.height, c.bits);
    // A value other than 0, so that the 0 found in the file below has to come from WriteHeader.
    header.get()->biSizeImage = 1234;
    pixvert::BmpCodec codec(header.get());
    auto stream = stream_with({});
    ASSERT_EQ(codec.WriteHeader(stream.get()), S_OK);
    const Bytes file = contents(stream.get());
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(le32(file, 2), c.fileSize);
    EXPECT_EQ(le32(file, 10), c.offset);
    // Only the headers and the palette are in the stream at this point, so it ends exactly where
    // the pixels will begin.
    EXPECT_EQ(file.size(), c.offset);
    EXPECT_EQ(le32(file, 14 + 20), 0u) << "biSizeImage is written as 0";
    // What was written reads back.
    HeaderRoom back(0, 0, 0);
    pixvert::BmpCodec reader(back.get());
    EXPECT_EQ(reader.Probe(stream.get()), S_OK);
    ASSERT_EQ(reader.ReadHeader(stream.get()), S_OK);
    // The comparison takes in biSizeImage. The file holds 0 there and the reader has no way to
    // learn 1234, so this passes only if WriteHeader also cleared the field in the caller's
    // header.
    EXPECT_EQ(std::memcmp(back.get(), header.get(), 40), 0);
    const std::uint32_t offBits = reader.file_header().offBits;
    EXPECT_EQ(offBits, c.offset);
  }
}

TEST(BmpCodec, ValidHeadersAndTheirSizes) {
  struct Case {
    WORD bits;
    DWORD compression;
    int valid;
    // The size is 40 plus 4 bytes for each of the 2^bits colours at 1, 4 and 8 bits: 40 + 4 * 256
    // = 1064 at 8 bits. Other depths have no table and give 40. It follows from the depth alone,
    // so a header refused for its compression still gets a size.
    std::uint32_t infoSize;
  } cases[] = {
      {1, BI_RGB, 0, 48},  {4, BI_RGB, 0, 104}, {8, BI_RGB, 0, 1064}, {16, BI_RGB, 0, 40},
      {24, BI_RGB, 0, 40}, {32, BI_RGB, 0, 40}, {4, BI_RLE4, 0, 104}, {8, BI_RLE8, 0, 1064},
      {8, BI_RLE4, 1, 1064}, {4, BI_RLE8, 1, 104}, {24, 3, 1, 40}, {2, BI_RGB, 1, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, compression " << c.compression);
    HeaderRoom header(4, 4, c.bits, c.compression);
    // 0 means the header is accepted and 1 that it is refused; this is not an HRESULT.
    EXPECT_EQ(pixvert::ValidateBmpInfoHeader(header.get()), c.valid);
    EXPECT_EQ(pixvert::GetBmpInfoSize(header.get()), c.infoSize);
  }
  HeaderRoom planes(4, 4, 24);
  planes.get()->biPlanes = 2;
  EXPECT_EQ(pixvert::ValidateBmpInfoHeader(planes.get()), 1);
  EXPECT_EQ(pixvert::GetBmpInfoSize(nullptr), 0u);
}

// Builds the 14-byte file header and an info header, without palette or pixels. infoSize is the
// size the header claims and totalInfo the number of bytes really stored; totalInfo must be at
// least 4 to hold the claim. The file size field stays 0, and reading is still expected to
// succeed.
Bytes bmp_file(std::uint32_t offBits, std::uint32_t infoSize, std::size_t totalInfo, WORD bits = 24,
               DWORD compression = BI_RGB) {
  Bytes file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<BYTE>(offBits >> (8 * i)));
  Bytes info(totalInfo, 0);
  std::memcpy(info.data(), &infoSize, 4);
  if (totalInfo >= 40) {
    info[4] = 2;   // width 2
    info[8] = 2;   // height 2
    info[12] = 1;  // planes
    std::memcpy(&info[14], &bits, 2);
    std::memcpy(&info[16], &compression, 4);
  }
  file.insert(file.end(), info.begin(), info.end());
  return file;
}

TEST(BmpCodec, ProbesAndReadsOnlyWhatItKnows) {
  Bytes cut = bmp_file(54, 40, 40);
  // 30 bytes are the file header and the first 16 of the 40 info bytes. The claimed size is still
  // there, which is enough for Probe, but ReadHeader runs out of data.
  cut.resize(30);
  struct Case {
    const char* name;
    Bytes file;
    // The two calls judge different things: compression 3 passes the probe and is turned down only
    // by the read. S_FALSE is a success code, so the results are compared exactly and not with
    // SUCCEEDED.
    HRESULT probe, read;
  } cases[] = {
      {"plain 24-bit", bmp_file(54, 40, 40), S_OK, S_OK},
      {"header size 12", bmp_file(26, 12, 12), S_FALSE, S_FALSE},
      {"older 16-byte header", bmp_file(30, 16, 16), S_FALSE, E_NOTIMPL},
      {"older 64-byte header", bmp_file(78, 64, 64), S_FALSE, E_NOTIMPL},
      {"compression 3", bmp_file(54, 40, 40, 24, 3), S_OK, S_FALSE},
      {"not BM", Bytes(60, 'x'), S_FALSE, S_FALSE},
      {"cut inside the info header", cut, S_OK, E_FAIL},
      {"too short to probe", Bytes{'B', 'M', 0}, E_FAIL, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with 7 x 7 at 8 bits, values that none of the files hold, so a header partly
    // overwritten by a failed read would show.
    HeaderRoom header(7, 7, 8);
    const Bytes before(header.bytes, header.bytes + sizeof header.bytes);
    pixvert::BmpCodec codec(header.get());
    auto stream = stream_with(c.file);
    EXPECT_EQ(codec.Probe(stream.get()), c.probe);
    // No seek comes between the two calls, so ReadHeader must work from wherever Probe leaves the
    // stream.
    EXPECT_EQ(codec.ReadHeader(stream.get()), c.read);
    if (c.read != S_OK) {
      EXPECT_EQ(Bytes(header.bytes, header.bytes + sizeof header.bytes), before);
    }
  }
}

TEST(BmpCodec, RunLengthRowsAreDecodedInsideThePicture) {
  struct Case {
    const char* name;
    bool rle4;
    // A pair is a count and a value; a count of 0 starts an escape: 0 ends the line, 1 ends the
    // picture, 2 moves, and a larger number announces that many literal pixels, padded to an even
    // number of bytes. In the delta case 0, 2, 1, 1 moves one right and one row up, so the 9 lands
    // in row 1, column 1, which is byte 5.
    Bytes data;
    // Data that stops between two codes is no error, even without an end mark. Data that stops
    // inside a code gives E_FAIL, with the pixels decoded before it kept and none of the cut
    // literal written.
    HRESULT result;
    Bytes rows;  // 3 rows of 4 pixels, bottom row first
  } cases[] = {
      {"runs and end of line", false, {3, 0x41, 0, 0, 2, 0x42, 0, 1}, S_OK,
       {0x41, 0x41, 0x41, 0, 0x42, 0x42, 0, 0, 0, 0, 0, 0}},
      {"RLE4 run", true, {4, 0x12}, S_OK, {1, 2, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"absolute runs, padded", false, {0, 3, 7, 8, 9, 0, 1, 5}, S_OK,
       {7, 8, 9, 5, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"RLE4 absolute run", true, {0, 5, 0x12, 0x34, 0x50, 0}, S_OK,
       {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"delta", false, {0, 2, 1, 1, 1, 9}, S_OK, {0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0}},
      {"run past the row end is cut", false, {200, 6}, S_OK, {6, 6, 6, 6, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"absolute run past the row end", false, {0, 6, 1, 2, 3, 4, 5, 6, 1, 7, 0, 0, 1, 8}, S_OK,
       {1, 2, 3, 4, 8, 0, 0, 0, 0, 0, 0, 0}},
      {"delta past the picture", false, {0, 2, 255, 255, 1, 5}, S_OK, Bytes(12, 0)},
      {"lines past the last row", false, {1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1, 4, 0, 0, 1, 5},
       S_OK, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
      {"cut inside an absolute run", false, {0, 5, 1, 2}, E_FAIL, Bytes(12, 0)},
      {"cut after an escape", false, {2, 7, 0}, E_FAIL, {7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"cut inside a delta", false, {0, 2, 1}, E_FAIL, Bytes(12, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One byte per pixel, also for 4-bit data. The guard bytes must still be 0xEE afterwards,
    // which shows that no run, literal or move wrote past the third row.
    Bytes out(12 + 8, 0xEE);  // three rows of 4 and a guard
    std::fill(out.begin(), out.begin() + 12, 0);
    EXPECT_EQ(pixvert::decode_bmp_rle(c.data, c.rle4, out.data(), 3, 4, 4), c.result);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 12), c.rows);
    EXPECT_EQ(Bytes(out.begin() + 12, out.end()), Bytes(8, 0xEE));
  }
}

// Reads a whole file's rows through a codec's reader (and an expander when asked).
struct ReadResult {
  // The result of ReadHeader when that is not S_OK, with rows left empty; otherwise the result of
  // the last Fill.
  HRESULT result;
  // In file order. Bytes that the pipe did not write keep the value 0xCC.
  Bytes rows;
};
ReadResult read_rows(const Bytes& file, bool expand = false) {
  HeaderRoom header(0, 0, 0);
  pixvert::BmpCodec codec(header.get());
  auto stream = stream_with(file);
  // Compared with S_OK because S_FALSE, the answer for a header the codec does not take, would
  // pass a SUCCEEDED test.
  if (HRESULT hr = codec.ReadHeader(stream.get()); hr != S_OK) return {hr, {}};
  // An offset from 0x80000000 up turns into a negative position here. The result of the seek is
  // not looked at; the failure has to come from the pipe.
  stream->Seek(static_cast<LONG>(codec.file_header().offBits), pixvert::kSeekFromStart);
  const auto rows = static_cast<std::uint32_t>(codec.GetHeight());
  pixvert::BmpReadPipe pipe;
  std::unique_ptr<pixvert::ConverterNode> chain;
  // With the expander the rows come out as 24-bit colours looked up in the palette that ReadHeader
  // put into the header buffer; without it the pipe gets an empty chain and delivers what the
  // reader makes.
  if (expand) {
    chain = std::make_unique<pixvert::ConverterNode>();
    EXPECT_EQ(chain->Configure(codec.CreateExpander(rows, nullptr), nullptr, codec.GetWidth(), true, true), S_OK);
  }
  EXPECT_EQ(pipe.Configure(codec.CreateReader(true), std::move(chain), codec.GetWidth()), S_OK);
  const std::size_t stride = pipe.output_side().paddedRowBytes;
  Bytes out(stride * rows, 0xCC);
  pixvert::RowBuffer output;
  output.Attach(out.data(), rows, stride, pipe.output_side().rowBytes, false);
  std::uint32_t done = 0;
  HRESULT hr = S_OK;
  while (done < rows && SUCCEEDED(hr)) {
    const std::uint32_t before = done;
    hr = pipe.Fill(stream.get(), output, done);
    // Fill moves done forward by the rows it delivered. A call that succeeds without delivering
    // any would otherwise repeat for ever.
    if (done == before) break;
  }
  return {hr, out};
}

// Appends to the end of the file, so it has to be called before any pixels are added.
Bytes with_palette(Bytes file, std::initializer_list<RGBQUAD> entries) {
  for (const RGBQUAD& e : entries) file.insert(file.end(), {e.rgbBlue, e.rgbGreen, e.rgbRed, 0});
  return file;
}

// A pixel offset at or past the end of a 1,078-byte file (header and palette, no pixels), also
// one that the stream tells as a negative position: nothing is left to read, and both a
// run-length and a plain 4-bit picture fail without asking for more than the file holds.
TEST(BmpCodec, PixelOffsetsPastTheFileLeaveNothingToRead) {
  for (const std::uint32_t offset : {0x80000000u, 0xB0000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 1078u, 5000u}) {
    SCOPED_TRACE(offset);
    Bytes rle8 = bmp_file(offset, 40, 40, 8, BI_RLE8);
    // 14 + 40 header bytes and 256 entries of 4 bytes make 1078, so an offset of 1078 points just
    // behind the last byte.
    rle8.resize(rle8.size() + 1024, 0);
    ASSERT_EQ(rle8.size(), 1078u);
    EXPECT_EQ(read_rows(rle8).result, E_FAIL);
    Bytes four = bmp_file(offset, 40, 40, 4);
    four.resize(four.size() + 64, 0);
    EXPECT_EQ(read_rows(four).result, E_FAIL);
  }
}

TEST(BmpCodec, ReaderDeliversOneBytePerPixelForSmallDepths) {
  // 2 x 2 pictures; rows bottom first, each padded to 4 bytes in the file.
  Bytes one = bmp_file(62, 40, 40, 1);
  one = with_palette(one, {{0, 0, 0, 0}, {255, 255, 255, 0}});
  // 0x80 starts with the bits 1, 0 and 0x40 with 0, 1. The two pixels of a row become two bytes,
  // followed by zeros up to the padded width of 4.
  one.insert(one.end(), {0x80, 0, 0, 0, 0x40, 0, 0, 0});
  EXPECT_EQ(read_rows(one).rows, (Bytes{1, 0, 0, 0, 0, 1, 0, 0}));

  Bytes four = bmp_file(54 + 64, 40, 40, 4);
  for (int i = 0; i < 16; ++i) four.insert(four.end(), {BYTE(i), BYTE(i * 2), BYTE(i * 3), 0});
  four.insert(four.end(), {0x12, 0, 0, 0, 0x3F, 0, 0, 0});
  EXPECT_EQ(read_rows(four).rows, (Bytes{1, 2, 0, 0, 3, 15, 0, 0}));
  // Through the palette: entry i is (blue i, green 2i, red 3i).
  EXPECT_EQ(read_rows(four, true).rows,
            (Bytes{1, 2, 3, 2, 4, 6, 0xCC, 0xCC, 3, 6, 9, 15, 30, 45, 0xCC, 0xCC}));

  Bytes rle4 = bmp_file(54 + 64, 40, 40, 4, BI_RLE4);
  for (int i = 0; i < 16; ++i) rle4.insert(rle4.end(), {0, 0, 0, 0});
  // A run of two pixels from 0x12 gives 1, 2; after the end of the line a run of one from 0x70
  // uses only the high half and gives 7.
  rle4.insert(rle4.end(), {2, 0x12, 0, 0, 1, 0x70, 0, 1});
  EXPECT_EQ(read_rows(rle4).rows, (Bytes{1, 2, 0, 0, 7, 0, 0, 0}));

  Bytes rle8 = bmp_file(54 + 1024, 40, 40, 8, BI_RLE8);
  rle8.resize(rle8.size() + 1024, 0);
  rle8.insert(rle8.end(), {2, 0x41, 0, 0, 0, 2, 1});  // the data ends inside a delta
  const ReadResult damaged = read_rows(rle8);
  EXPECT_EQ(damaged.result, E_FAIL);

  Bytes rgb = bmp_file(54, 40, 40, 24);
  rgb.insert(rgb.end(), {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
  EXPECT_EQ(read_rows(rgb).rows, (Bytes{1, 2, 3, 4, 5, 6, 0xCC, 0xCC, 7, 8, 9, 10, 11, 12, 0xCC, 0xCC}));
  // A stored row is 6 pixel bytes and 2 of padding, so dropping 3 bytes also takes the last colour
  // byte of the picture, not just padding.
  rgb.resize(rgb.size() - 3);  // the last row cut short
  EXPECT_EQ(read_rows(rgb).result, E_FAIL);
}

// Saves a picture as the translator does: codec on a header of the picture's size, its
// palette for small depths, the headers, then the rows.
Bytes save(IPixvertImage* picture, WORD bits) {
  SNorvBitMap* record = nullptr;
  picture->GetSNorvBitMap(&record);
  HeaderRoom header(record->header->biWidth, record->header->biHeight, bits);
  pixvert::BmpCodec codec(header.get());
  // Only a picture with a palette has one to copy, 4 bytes for each of the 2^bits colours. For a
  // true-colour picture the table stays zero here and the conversion supplies it.
  if (bits <= 8 && pixvert::pixel_format_traits(record->pixelFormat)->paletteEntries != 0)
    std::memcpy(header.palette(), record->header + 1, 4u << bits);
  auto stream = stream_with({});
  // The headers go first, before a converted picture's palette is known, so bmp_write_rows is what
  // brings a palette built by the conversion into the file.
  EXPECT_EQ(codec.WriteHeader(stream.get()), S_OK);
  EXPECT_EQ(pixvert::bmp_write_rows(codec, picture, stream.get(), nullptr), S_OK);
  return contents(stream.get());
}

ComPtr<IPixvertImage> picture_of(LONG width, LONG height, DWORD code, const Bytes& rows) {
  ComPtr<IPixvertImage> image;
  EXPECT_EQ(pixvert::NewPixImage(image.put()), S_OK);
  EXPECT_EQ(image->Create(width, height, code), S_OK);
  SNorvBitMap* record = nullptr;
  image->GetSNorvBitMap(&record);
  // The rows are given as they lie in memory, padding included; the smaller of the two sizes keeps
  // the copy inside both buffers.
  std::memcpy(record->bits, rows.data(), std::min<std::size_t>(rows.size(), record->header->biSizeImage));
  return image;
}

TEST(BmpCodec, WritesRowsThroughConverterNodes) {
  // A 3 x 2 24-bit picture written at 24 and 32 bits.
  const Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
  auto picture = picture_of(3, 2, pixvert::PF_RGB24, rgb);
  Bytes file = save(picture.get(), 24);
  EXPECT_EQ(Bytes(file.begin() + 54, file.end()), rgb);
  file = save(picture.get(), 32);
  EXPECT_EQ(Bytes(file.begin() + 54, file.end()),
            (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255}));

  // A 4-bit palette picture keeps its packed rows; an 8-bit one its indices.
  auto four = picture_of(3, 2, pixvert::PF_PAL4, {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0});
  file = save(four.get(), 4);
  EXPECT_EQ(Bytes(file.begin() + 118, file.end()), (Bytes{0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0}));
  auto eight = picture_of(3, 2, pixvert::PF_PAL8, {9, 8, 7, 0, 6, 5, 4, 0});
  file = save(eight.get(), 8);
  EXPECT_EQ(Bytes(file.begin() + 1078, file.end()), (Bytes{9, 8, 7, 0, 6, 5, 4, 0}));

  // A 24-bit picture written at 1 bit goes through a two-colour palette; the writer packs.
  const Bytes blackWhite = {0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0};
  auto bw = picture_of(3, 2, pixvert::PF_RGB24, blackWhite);
  file = save(bw.get(), 1);
  ASSERT_EQ(file.size(), 62u + 8);
  // The palette the chain built is in the file: index 1 is white or black.
  const int white = file[54 + 4] == 255 ? 1 : 0;
  EXPECT_EQ(file[54 + 4 * white], 255);
  EXPECT_EQ(file[54 + 4 * (1 - white)], 0);
  // Three pixels use the top three bits, so the mask leaves out the rest. Black, white, black is
  // 010 or 0x40 when white is 1, and 101 or 0xA0 when white is 0.
  EXPECT_EQ(file[62] & 0xE0, white == 1 ? 0x40 : 0xA0);  // black, white, black
  EXPECT_EQ(file[66] & 0xE0, white == 1 ? 0xA0 : 0x40);  // white, black, white
}

TEST(BmpCodec, RunLengthWritingIsNotAvailable) {
  HeaderRoom header(4, 1, 8, BI_RLE8);
  pixvert::BmpCodec codec(header.get());
  // A writer is still created for run-length output; the refusal comes from its methods, and
  // WriteRows also sets the row count to 0.
  auto writer = codec.CreateWriter(true);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->CanWrite(), E_NOTIMPL);
  const Bytes row(4, 1);
  std::uint32_t count = 1;
  auto stream = stream_with({});
  EXPECT_EQ(writer->WriteRows(row.data(), count, stream.get()), E_NOTIMPL);
  EXPECT_EQ(count, 0u);
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The picture ImageMagick reads from a file, as raw red, green, blue bytes top line first.
Bytes imagemagick_rgb(const std::string& path) {
  std::string out;
  // A failed run gives an empty result, which the size check in the caller then reports.
  if (norv::test::run_tool({"convert", path, "-depth", "8", "rgb:-"}, &out) != 0) return {};
  return Bytes(out.begin(), out.end());
}

TEST(BmpCodec, FilesAgreeWithImageMagick) {
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const std::string dir = norv::test::fresh_dir("bmp").string();
  // A 5 x 3 picture of a few colours; top line first in `expected`.
  const BYTE colours[4][3] = {{200, 30, 10}, {0, 128, 255}, {255, 255, 255}, {10, 10, 10}};  // r, g, b
  Bytes rows(GetImageBytesForFormat(pixvert::PF_RGB24, 5) * 3, 0);
  Bytes expected;
  for (int line = 0; line < 3; ++line)
    for (int x = 0; x < 5; ++x) {
      const BYTE* c = colours[(x + line) % 4];
      BYTE* p = rows.data() + (2 - line) * 16 + 3 * x;
      p[0] = c[2], p[1] = c[1], p[2] = c[0];
      expected.insert(expected.end(), c, c + 3);
    }
  auto picture = picture_of(5, 3, pixvert::PF_RGB24, rows);
  // The 16-bit file keeps five bits per channel and so may be off by up to 7; the other depths
  // must match exactly, since four colours fit even the 4-bit palette.
  for (WORD bits : {24, 32, 16, 8, 4}) {  // 8 and 4 bits through a palette built in two passes
    SCOPED_TRACE(testing::Message() << "written at " << bits);
    const std::string path = dir + "/ours" + std::to_string(bits) + ".bmp";
    const Bytes file = save(picture.get(), bits);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const Bytes theirs = imagemagick_rgb(path);
    ASSERT_EQ(theirs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_NEAR(theirs[i], expected[i], bits == 16 ? 7 : 0) << i;
  }

  // ImageMagick's run-length 8-bit file read through our reader and its palette.
  const std::string ppm = dir + "/chart.ppm";
  {
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n5 3\n255\n";
    out.write(reinterpret_cast<const char*>(expected.data()), static_cast<std::streamsize>(expected.size()));
  }
  const std::string rle = dir + "/rle8.bmp";
  ASSERT_EQ(norv::test::run_tool({"convert", ppm, "-type", "Palette", "-compress", "RLE", "BMP3:" + rle}), 0);
  const Bytes file = read_file(rle);
  ASSERT_GT(file.size(), 54u);
  // The compression field lies at 14 + 16 = 30. Without this check an uncompressed file would pass
  // the test and leave the run-length reader untried.
  ASSERT_EQ(le32(file, 30), static_cast<std::uint32_t>(BI_RLE8)) << "ImageMagick wrote no run-length file";
  const ReadResult ours = read_rows(file, true);
  ASSERT_EQ(ours.result, S_OK);
  // Turns the bottom-up blue, green, red rows back into top-down red, green, blue; 16 is the
  // padded row size.
  for (int line = 0; line < 3; ++line)
    for (int x = 0; x < 5; ++x)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(ours.rows[(2 - line) * 16 + 3 * x + (2 - k)], expected[(line * 5 + x) * 3 + k])
            << "pixel " << x << "," << line;
}

}  // namespace
