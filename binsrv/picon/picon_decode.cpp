#include <algorithm>
#include <bit>
#include <cstring>

#include "picon/picon_bands.h"
#include "picon/picon_codec.h"
#include "picon/picon_colour.h"
#include "picon/picon_tables.h"
#include "win/errors.h"

namespace binsrv {

namespace {

// Exactly out.size() symbols and then the end symbol, or false. The stream is read least
// significant bit first from a copy with zero bytes after it; each 64-bit load gives at least 57
// bits, taken by table reads of 12 bits or by runs of the symbol coded as a single zero bit.
// Bits past the stream's end read as 0 but may not be taken.
bool decode_stream(std::span<const std::uint8_t> stream, const PiconCodeTable& table, std::span<std::uint8_t> out,
                   std::vector<std::uint8_t>& padded) {
  constexpr int kLoaded = 57;
  padded.assign(stream.size() + 16, 0);
  std::copy(stream.begin(), stream.end(), padded.begin());
  const std::uint64_t total = std::uint64_t(stream.size()) * 8;
  std::uint64_t position = 0;
  std::uint8_t* to = out.data();
  std::uint8_t* const end = to + out.size();
  const int zero_symbol = table.zeroBitSymbol;
  const std::uint64_t zero_fill = 0x0101010101010101ull * std::uint64_t(std::max(zero_symbol, 0));
  for (;;) {
    std::uint64_t bits;
    std::memcpy(&bits, padded.data() + (position >> 3), 8);
    bits >>= position & 7;
    int used = 0;
    while (used <= kLoaded - kPiconCodeBits) {
      const std::uint64_t window = bits >> used;
      // Eight or more zero bits: the whole run at once (a run of 64 written when there is room,
      // the bytes past it written again by the symbols that follow).
      if ((window & 0xFF) == 0 && zero_symbol >= 0 && to != end) {
        const int zeros = std::countr_zero(window | std::uint64_t{1} << (kLoaded - used));
        const auto run = std::min<std::ptrdiff_t>(zeros, end - to);
        if (end - to >= 64) {
          for (int i = 0; i < 64; i += 8) std::memcpy(to + i, &zero_fill, 8);
        } else {
          std::memset(to, zero_symbol, std::size_t(run));
        }
        to += run;
        used += int(run);
        continue;
      }
      const std::uint32_t index = std::uint32_t(window) & ((1u << kPiconCodeBits) - 1);
      // Runs of short codes go out eight bytes at a time while eight bytes of room are left.
      if (const int count = table.runCount[index]; count != 0 && end - to >= 8) {
        std::memcpy(to, &table.runSymbols[index], 8);
        to += count;
        used += table.runBits[index];
        continue;
      }
      const std::uint16_t entry = table.decode[index];
      if (entry == kPiconEndEntry) return to == end && position + std::uint64_t(used) <= total;
      const int length = entry & 0xFF;
      if (length == 0 || to == end) return false;
      *to++ = std::uint8_t(entry >> 8);
      used += length;
    }
    position += std::uint64_t(used);
    if (position > total) return false;
  }
}

// The byte work of the two decoders: sums and differences modulo 256, the scaling of detail
// bands and the colour of a row.
struct PlainBytes {
  static PiconColourKernel Colour() { return PiconColourKernel::plain; }
  static void Scale(std::span<std::uint8_t> bytes, int shift) {
    for (std::uint8_t& b : bytes) b = std::uint8_t(b << shift);
  }
  // out[0..n) = a + b, out2[0..n) = a - b
  static void SumDifference(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* sum, std::uint8_t* difference,
                            std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      sum[i] = std::uint8_t(a[i] + b[i]);
      difference[i] = std::uint8_t(a[i] - b[i]);
    }
  }
};

// Many bytes at a time: loops over buffers that do not overlap, which the compiler does in
// vector registers, and the colour step in vectors.
struct VectorBytes {
  static PiconColourKernel Colour() { return PiconFastestColourKernel(); }
  static void Scale(std::span<std::uint8_t> bytes, int shift) {
    std::uint8_t* __restrict data = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) data[i] = std::uint8_t(data[i] << shift);
  }
  static void SumDifference(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                            std::uint8_t* __restrict sum, std::uint8_t* __restrict difference, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      sum[i] = std::uint8_t(a[i] + b[i]);
      difference[i] = std::uint8_t(a[i] - b[i]);
    }
  }
};

// out[2i] = a[i] + b[i], out[2i + 1] = a[i] - b[i] (modulo 256): a plain loop over separate
// buffers, which the compiler does many bytes at a time.
void interleave_sum_difference(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                               std::uint8_t* __restrict out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = std::uint8_t(a[i] + b[i]);
    out[2 * i + 1] = std::uint8_t(a[i] - b[i]);
  }
}

// Undoes one pyramid level on the top-left w x h bytes: rows from the upper (low) and lower
// (high) halves, then columns from the left and right halves.
template <typename Bytes>
void inverse_level(std::uint8_t* plane, int stride, int w, int h, std::vector<std::uint8_t>& scratch) {
  const auto width = std::size_t(w);
  scratch.resize(std::size_t(h) * width + width);
  std::uint8_t* region = scratch.data();
  for (int y = 0; y < h; ++y) std::memcpy(region + std::size_t(y) * width, plane + std::ptrdiff_t(y) * stride, width);
  for (int y = 0; y < h / 2; ++y)
    Bytes::SumDifference(region + std::size_t(y) * width, region + std::size_t(h / 2 + y) * width,
                         plane + std::ptrdiff_t(2 * y) * stride, plane + std::ptrdiff_t(2 * y + 1) * stride, width);
  std::uint8_t* held = region + std::size_t(h) * width;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = plane + std::ptrdiff_t(y) * stride;
    std::memcpy(held, row, width);
    interleave_sum_difference(held, held + width / 2, row, width / 2);
  }
}

template <int BandWidth>
const std::uint8_t* place_band(const std::uint8_t* values, std::uint8_t* plane, int stride, int x, int y, int rows) {
  for (int row = y; row < y + rows; ++row, values += BandWidth)
    std::memcpy(plane + std::ptrdiff_t(row) * stride + x, values, BandWidth);
  return values;
}

// Serial bytes back into the plane, for the common widths with every band's row length fixed
// at compile time; the same layout as PiconBands gives.
template <int Width>
void unserialise_fixed(const std::uint8_t* v, std::uint8_t* plane, int stride, int height, int bands) {
  constexpr int w8 = Width / 8, w4 = Width / 4, w2 = Width / 2;
  const int h8 = height / 8, h4 = height / 4, h2 = height / 2;
  v = place_band<w8>(v, plane, stride, 0, 0, h8);
  v = place_band<w8>(v, plane, stride, w8, 0, h8);
  v = place_band<w8>(v, plane, stride, 0, h8, h8);
  v = place_band<w8>(v, plane, stride, w8, h8, h8);
  v = place_band<w4>(v, plane, stride, w4, 0, h4);
  v = place_band<w4>(v, plane, stride, 0, h4, h4);
  v = place_band<w4>(v, plane, stride, w4, h4, h4);
  if (bands == kChromaBands) return;
  v = place_band<w2>(v, plane, stride, w2, 0, h2);
  v = place_band<w2>(v, plane, stride, 0, h2, h2);
  place_band<w2>(v, plane, stride, w2, h2, h2);
}

void unserialise(const std::uint8_t* values, std::span<std::uint8_t> plane, int stride, int width, int height,
                 int bands) {
  if (width == 64) return unserialise_fixed<64>(values, plane.data(), stride, height, bands);
  if (width == 128) return unserialise_fixed<128>(values, plane.data(), stride, height, bands);
  const auto layout = PiconBands(width, height);
  UnserialisePiconPlane<std::uint8_t>(values, plane, stride, std::span(layout).first(std::size_t(bands)));
}

// One row of the half-size chroma plane blended toward its nearer neighbour row, 3 : 1 (a
// missing neighbour counts as the row itself), with its first and last value copied to either
// side: out[-1] and out[cw].
void blend_rows(const std::uint8_t* row, const std::uint8_t* neighbour, std::uint16_t* out, int cw) {
  for (int x = 0; x < cw; ++x) out[x] = std::uint16_t(3 * row[x] + neighbour[x]);
  out[-1] = out[0];
  out[cw] = out[cw - 1];
}

template <typename Bytes>
HRESULT decode(const PiconRecordHeader& header, std::span<const std::uint8_t> data, std::span<std::uint8_t> pixels) {
  const int w = header.width, h = header.height;
  if (header.format != kPiconFormatCoded || !PiconCodable(w, h)) return E_FAIL;
  const std::size_t n = std::size_t(w) * std::size_t(h);
  const std::size_t low = n / 16 + n / 32;
  const std::uint64_t streams =
      std::uint64_t(header.streamLength[0]) + header.streamLength[1] + header.streamLength[2];
  if (header.dataLength > data.size() || low + streams > header.dataLength || pixels.size() < n * 3) return E_FAIL;
  const PiconTables& tables = GetPiconTables();

  // Everything is decoded before a pixel is written, so a damaged record leaves them alone. The
  // planes live in one buffer per thread, kept from call to call: luma in serial order and in
  // place, then each chroma plane the same way.
  thread_local std::vector<std::uint8_t> work, scratch;
  const std::size_t quarter = n / 4;
  work.resize(2 * n + 4 * quarter);
  std::uint8_t* const luma_serial = work.data();
  std::uint8_t* const luma = luma_serial + n;
  std::uint8_t* const chroma_serial[2] = {luma + n, luma + n + quarter};
  std::uint8_t* const chroma[2] = {luma + n + 2 * quarter, luma + n + 3 * quarter};
  std::copy_n(data.begin(), n / 16, luma_serial);
  std::span<const std::uint8_t> stream = data.subspan(low, header.streamLength[0]);
  if (!decode_stream(stream, tables.codes[0], std::span(luma_serial + n / 16, n - n / 16), scratch)) return E_FAIL;
  std::size_t stream_start = low + header.streamLength[0];
  for (std::size_t p = 0; p < 2; ++p) {
    std::copy_n(data.begin() + std::ptrdiff_t(n / 16 + p * (n / 64)), n / 64, chroma_serial[p]);
    stream = data.subspan(stream_start, header.streamLength[p + 1]);
    stream_start += header.streamLength[p + 1];
    if (!decode_stream(stream, tables.codes[p + 1], std::span(chroma_serial[p] + n / 64, quarter - n / 64), scratch))
      return E_FAIL;
  }

  Bytes::Scale(std::span(luma_serial + n / 4, n - n / 4), 1);
  unserialise(luma_serial, std::span(luma, n), w, w, h, kLumaBands);
  inverse_level<Bytes>(luma, w, w / 2, h / 2, scratch);
  inverse_level<Bytes>(luma, w, w, h, scratch);

  const int cw = w / 2, ch = h / 2;
  for (std::size_t p = 0; p < 2; ++p) {
    Bytes::Scale(std::span(chroma_serial[p] + n / 16, quarter - n / 16), 2);
    unserialise(chroma_serial[p], std::span(chroma[p], quarter), cw, w, h, kChromaBands);
    inverse_level<Bytes>(chroma[p], cw, cw / 2, ch / 2, scratch);
    inverse_level<Bytes>(chroma[p], cw, cw, ch, scratch);
  }

  // The chroma enlarged twice each way row by row, and the colour of each pixel.
  const std::uint8_t* const clamp = tables.clamp.data() + kPiconClampBelow;
  thread_local std::vector<std::uint16_t> blended;
  const auto row_length = std::size_t(cw) + 2;
  blended.resize(2 * row_length);
  const PiconChromaRows rows{blended.data() + 1, blended.data() + row_length + 1};
  const PiconColourKernel colour = Bytes::Colour();
  std::uint16_t* const vb = blended.data() + 1;
  std::uint16_t* const vr = vb + row_length;
  for (int y = 0; y < h; ++y) {
    const int row = y / 2, neighbour = y % 2 == 0 ? std::max(row - 1, 0) : std::min(row + 1, ch - 1);
    blend_rows(chroma[0] + row * cw, chroma[0] + neighbour * cw, vb, cw);
    blend_rows(chroma[1] + row * cw, chroma[1] + neighbour * cw, vr, cw);
    PiconColourRow(colour, tables.colour, clamp, luma + std::ptrdiff_t(y) * w, rows, cw,
                     pixels.data() + std::ptrdiff_t(y) * w * 3);
  }
  return S_OK;
}

}  // namespace

std::optional<PiconRecordHeader> ReadPiconHeader(std::span<const std::uint8_t> record) {
  if (record.size() < sizeof(PiconRecordHeader)) return std::nullopt;
  PiconRecordHeader header;
  std::memcpy(&header, record.data(), sizeof header);
  return header;
}

void WritePiconHeader(const PiconRecordHeader& header, std::span<std::uint8_t, 32> out) {
  std::memcpy(out.data(), &header, sizeof header);
}

bool PiconCodable(int width, int height) {
  return width > 0 && height > 0 && width % 8 == 0 && height % 8 == 0 &&
         std::size_t(width) * std::size_t(height) <= kPiconMaxPixels;
}

PiconCodec::PiconCodec(Decoder decoder) : decoder_(decoder) { GetPiconTables(); }

HRESULT PiconCodec::Decode(const PiconRecordHeader& header, std::span<const std::uint8_t> data,
                           std::span<std::uint8_t> pixels) const {
  return decoder_ == Decoder::mmx ? decode<VectorBytes>(header, data, pixels) : decode<PlainBytes>(header, data, pixels);
}

}  // namespace binsrv
