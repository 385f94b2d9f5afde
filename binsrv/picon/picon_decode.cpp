#include <algorithm>
#include <cstring>

#include "picon/picon_bands.h"
#include "picon/picon_codec.h"
#include "picon/picon_tables.h"
#include "win/errors.h"

namespace binsrv {

namespace {

// Exactly out.size() symbols and then the end symbol, or false. The stream is read least
// significant bit first from a copy with zero bytes after it, up to four table reads for each
// 64-bit load; bits past its end read as 0 but may not be taken.
bool decode_stream(std::span<const std::uint8_t> stream, const PiconCodeTable& table, std::span<std::uint8_t> out,
                   std::vector<std::uint8_t>& padded) {
  padded.assign(stream.size() + 16, 0);
  std::copy(stream.begin(), stream.end(), padded.begin());
  const std::uint64_t total = std::uint64_t(stream.size()) * 8;
  std::uint64_t position = 0;
  std::uint8_t* to = out.data();
  std::uint8_t* const end = to + out.size();
  for (;;) {
    std::uint64_t bits;
    std::memcpy(&bits, padded.data() + (position >> 3), 8);
    bits >>= position & 7;
    int used = 0;
    for (int step = 0; step < 4; ++step) {
      const std::uint32_t index = std::uint32_t(bits >> used) & ((1u << kPiconCodeBits) - 1);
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

// The byte work of the two decoders: sums and differences modulo 256 and the scaling of
// detail bands.
struct PlainBytes {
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

// Eight bytes to a 64-bit word, carries kept inside each byte.
struct WordBytes {
  static constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  static std::uint64_t load(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }
  static void store(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }
  static std::uint64_t add(std::uint64_t a, std::uint64_t b) { return ((a & ~kHigh) + (b & ~kHigh)) ^ ((a ^ b) & kHigh); }
  static std::uint64_t sub(std::uint64_t a, std::uint64_t b) { return ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh); }

  static void Scale(std::span<std::uint8_t> bytes, int shift) {
    const std::uint64_t keep = 0x0101010101010101ull * (0xFFu >> shift);
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) store(&bytes[i], (load(&bytes[i]) & keep) << shift);
    PlainBytes::Scale(bytes.subspan(i), shift);
  }
  static void SumDifference(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* sum, std::uint8_t* difference,
                            std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const std::uint64_t x = load(a + i), y = load(b + i);
      store(sum + i, add(x, y));
      store(difference + i, sub(x, y));
    }
    PlainBytes::SumDifference(a + i, b + i, sum + i, difference + i, n - i);
  }
};

// Undoes one pyramid level on the top-left w x h bytes: rows from the upper (low) and lower
// (high) halves, then columns from the left and right halves.
template <typename Bytes>
void inverse_level(std::uint8_t* plane, int stride, int w, int h, std::vector<std::uint8_t>& scratch) {
  const auto width = std::size_t(w);
  scratch.resize(std::size_t(h) * width + 2 * width);
  std::uint8_t* region = scratch.data();
  for (int y = 0; y < h; ++y) std::memcpy(region + std::size_t(y) * width, plane + std::ptrdiff_t(y) * stride, width);
  for (int y = 0; y < h / 2; ++y)
    Bytes::SumDifference(region + std::size_t(y) * width, region + std::size_t(h / 2 + y) * width,
                         plane + std::ptrdiff_t(2 * y) * stride, plane + std::ptrdiff_t(2 * y + 1) * stride, width);
  std::uint8_t* sums = region + std::size_t(h) * width;
  std::uint8_t* differences = sums + width / 2;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = plane + std::ptrdiff_t(y) * stride;
    Bytes::SumDifference(row, row + w / 2, sums, differences, width / 2);
    for (std::size_t x = 0; x < width / 2; ++x) {
      row[2 * x] = sums[x];
      row[2 * x + 1] = differences[x];
    }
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
// missing neighbour counts as the row itself).
void blend_rows(const std::uint8_t* row, const std::uint8_t* neighbour, std::uint16_t* out, int cw) {
  for (int x = 0; x < cw; ++x) out[x] = std::uint16_t(3 * row[x] + neighbour[x]);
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
  const PiconColourTables& c = tables.colour;
  const std::uint8_t* const clamp = tables.clamp.data() + kPiconClampBelow;
  thread_local std::vector<std::uint16_t> blended;
  blended.resize(2 * std::size_t(cw));
  std::uint16_t* const vb = blended.data();
  std::uint16_t* const vr = vb + cw;
  for (int y = 0; y < h; ++y) {
    const int row = y / 2, neighbour = y % 2 == 0 ? std::max(row - 1, 0) : std::min(row + 1, ch - 1);
    blend_rows(chroma[0] + row * cw, chroma[0] + neighbour * cw, vb, cw);
    blend_rows(chroma[1] + row * cw, chroma[1] + neighbour * cw, vr, cw);
    const std::uint8_t* luma_row = luma + std::ptrdiff_t(y) * w;
    std::uint8_t* out = pixels.data() + std::ptrdiff_t(y) * w * 3;
    // The columns of both ends, whose missing neighbour counts as themselves, first; then the
    // rest without the tests.
    auto pixel_pair = [&](int x, int left, int right) {
      const int b_even = (3 * vb[x] + vb[left] + 7) >> 4, b_odd = (3 * vb[x] + vb[right] + 7) >> 4;
      const int r_even = (3 * vr[x] + vr[left] + 7) >> 4, r_odd = (3 * vr[x] + vr[right] + 7) >> 4;
      std::uint8_t* to = out + 6 * x;
      const int l0 = luma_row[2 * x], l1 = luma_row[2 * x + 1];
      to[0] = clamp[l0 + c.bcb[std::size_t(b_even)]];
      to[1] = clamp[l0 + c.gcb[std::size_t(b_even)] + c.gcr[std::size_t(r_even)]];
      to[2] = clamp[l0 + c.rcr[std::size_t(r_even)]];
      to[3] = clamp[l1 + c.bcb[std::size_t(b_odd)]];
      to[4] = clamp[l1 + c.gcb[std::size_t(b_odd)] + c.gcr[std::size_t(r_odd)]];
      to[5] = clamp[l1 + c.rcr[std::size_t(r_odd)]];
    };
    pixel_pair(0, 0, std::min(1, cw - 1));
    for (int x = 1; x + 1 < cw; ++x) pixel_pair(x, x - 1, x + 1);
    if (cw > 1) pixel_pair(cw - 1, cw - 2, cw - 1);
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
  return decoder_ == Decoder::mmx ? decode<WordBytes>(header, data, pixels) : decode<PlainBytes>(header, data, pixels);
}

}  // namespace binsrv
