#include <algorithm>
#include <cstring>

#include "picon/picon_bands.h"
#include "picon/picon_codec.h"
#include "picon/picon_tables.h"
#include "win/errors.h"

namespace binsrv {

namespace {

// Reads a stream's codes least significant bit first; bits past its end read as 0 but may not
// be taken.
class StreamReader {
 public:
  explicit StreamReader(std::span<const std::uint8_t> stream) : stream_(stream) {}
  std::uint32_t Peek() {
    while (bits_ <= 56 && next_ < stream_.size() + 8) {
      if (next_ < stream_.size()) queue_ |= std::uint64_t(stream_[next_]) << bits_;
      ++next_;
      bits_ += 8;
    }
    return std::uint32_t(queue_) & ((1u << kPiconCodeBits) - 1);
  }
  bool Take(int length) {
    if (taken_ + std::uint64_t(length) > std::uint64_t(stream_.size()) * 8) return false;
    taken_ += std::uint64_t(length);
    queue_ >>= length;
    bits_ -= length;
    return true;
  }

 private:
  std::span<const std::uint8_t> stream_;
  std::uint64_t queue_ = 0;
  int bits_ = 0;
  std::size_t next_ = 0;
  std::uint64_t taken_ = 0;
};

// Exactly out.size() symbols and then the end symbol, or false.
bool decode_stream(std::span<const std::uint8_t> stream, const PiconCodeTable& table, std::span<std::uint8_t> out) {
  StreamReader reader(stream);
  std::size_t written = 0;
  for (;;) {
    const std::uint16_t entry = table.decode[reader.Peek()];
    if (entry == kPiconEndEntry) return written == out.size();
    const int length = entry & 0xFF;
    if (length == 0 || written == out.size() || !reader.Take(length)) return false;
    out[written++] = std::uint8_t(entry >> 8);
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

// The half-size chroma plane enlarged twice in each direction: rows weighted 3 : 1 toward
// their nearer neighbour, then columns the same, divided by 16 with rounding.
std::vector<std::uint8_t> enlarge(std::span<const std::uint8_t> plane, int cw, int ch) {
  std::vector<std::uint16_t> tall(std::size_t(cw) * std::size_t(2 * ch));
  for (int y = 0; y < ch; ++y) {
    const std::uint8_t* mid = plane.data() + std::ptrdiff_t(y) * cw;
    const std::uint8_t* up = plane.data() + std::ptrdiff_t(std::max(y - 1, 0)) * cw;
    const std::uint8_t* down = plane.data() + std::ptrdiff_t(std::min(y + 1, ch - 1)) * cw;
    std::uint16_t* even = tall.data() + std::ptrdiff_t(2 * y) * cw;
    std::uint16_t* odd = even + cw;
    for (int x = 0; x < cw; ++x) {
      even[x] = std::uint16_t(3 * mid[x] + up[x]);
      odd[x] = std::uint16_t(3 * mid[x] + down[x]);
    }
  }
  std::vector<std::uint8_t> out(std::size_t(2 * cw) * std::size_t(2 * ch));
  for (int y = 0; y < 2 * ch; ++y) {
    const std::uint16_t* row = tall.data() + std::ptrdiff_t(y) * cw;
    std::uint8_t* to = out.data() + std::ptrdiff_t(y) * 2 * cw;
    for (int x = 0; x < cw; ++x) {
      const int left = row[std::max(x - 1, 0)], right = row[std::min(x + 1, cw - 1)];
      to[2 * x] = std::uint8_t((3 * row[x] + left + 7) >> 4);
      to[2 * x + 1] = std::uint8_t((3 * row[x] + right + 7) >> 4);
    }
  }
  return out;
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

  // Everything is decoded before a pixel is written, so a damaged record leaves them alone.
  std::vector<std::uint8_t> luma_serial(n);
  std::copy_n(data.begin(), n / 16, luma_serial.begin());
  std::span<const std::uint8_t> stream = data.subspan(low, header.streamLength[0]);
  if (!decode_stream(stream, tables.codes[0], std::span(luma_serial).subspan(n / 16))) return E_FAIL;
  std::array<std::vector<std::uint8_t>, 2> chroma_serial;
  std::size_t stream_start = low + header.streamLength[0];
  for (std::size_t p = 0; p < 2; ++p) {
    chroma_serial[p].resize(n / 4);
    std::copy_n(data.begin() + std::ptrdiff_t(n / 16 + p * (n / 64)), n / 64, chroma_serial[p].begin());
    stream = data.subspan(stream_start, header.streamLength[p + 1]);
    stream_start += header.streamLength[p + 1];
    if (!decode_stream(stream, tables.codes[p + 1], std::span(chroma_serial[p]).subspan(n / 64))) return E_FAIL;
  }

  std::vector<std::uint8_t> scratch;
  Bytes::Scale(std::span(luma_serial).subspan(n / 4), 1);
  std::vector<std::uint8_t> luma(n);
  unserialise(luma_serial.data(), luma, w, w, h, kLumaBands);
  inverse_level<Bytes>(luma.data(), w, w / 2, h / 2, scratch);
  inverse_level<Bytes>(luma.data(), w, w, h, scratch);

  const int cw = w / 2, ch = h / 2;
  std::array<std::vector<std::uint8_t>, 2> chroma;
  for (std::size_t p = 0; p < 2; ++p) {
    Bytes::Scale(std::span(chroma_serial[p]).subspan(n / 16), 2);
    std::vector<std::uint8_t> plane(n / 4);
    unserialise(chroma_serial[p].data(), plane, cw, w, h, kChromaBands);
    inverse_level<Bytes>(plane.data(), cw, cw / 2, ch / 2, scratch);
    inverse_level<Bytes>(plane.data(), cw, cw, ch, scratch);
    chroma[p] = enlarge(plane, cw, ch);
  }

  const PiconColourTables& c = tables.colour;
  for (std::size_t i = 0; i < n; ++i) {
    const int y = luma[i];
    const std::size_t b = chroma[0][i], r = chroma[1][i];
    pixels[3 * i] = ClampPiconByte(y + c.bcb[b]);
    pixels[3 * i + 1] = ClampPiconByte(y + c.gcb[b] + c.gcr[r]);
    pixels[3 * i + 2] = ClampPiconByte(y + c.rcr[r]);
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
