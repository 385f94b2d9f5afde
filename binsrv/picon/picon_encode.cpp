#include <cstring>

#include "picon/picon_bands.h"
#include "picon/picon_codec.h"
#include "picon/picon_tables.h"
#include "win/errors.h"

namespace binsrv {

namespace {

// One pyramid level on the top-left w x h values: sums and differences of column pairs, then of
// row pairs, low halves first.
void forward_level(std::span<std::int32_t> plane, int stride, int w, int h) {
  std::vector<std::int32_t> line(std::size_t(std::max(w, h)));
  for (int y = 0; y < h; ++y) {
    std::int32_t* row = plane.data() + std::ptrdiff_t(y) * stride;
    std::copy(row, row + w, line.begin());
    for (int x = 0; x < w / 2; ++x) {
      row[x] = line[std::size_t(2 * x)] + line[std::size_t(2 * x + 1)];
      row[w / 2 + x] = line[std::size_t(2 * x)] - line[std::size_t(2 * x + 1)];
    }
  }
  for (int x = 0; x < w; ++x) {
    std::int32_t* column = plane.data() + x;
    for (int y = 0; y < h; ++y) line[std::size_t(y)] = column[std::ptrdiff_t(y) * stride];
    for (int y = 0; y < h / 2; ++y) {
      column[std::ptrdiff_t(y) * stride] = line[std::size_t(2 * y)] + line[std::size_t(2 * y + 1)];
      column[std::ptrdiff_t(h / 2 + y) * stride] = line[std::size_t(2 * y)] - line[std::size_t(2 * y + 1)];
    }
  }
}

// round(v / d) kept as its lowest byte. The sum is formed in 64 bits: the chroma low band of a
// pure blue block reaches 2^31 there.
std::uint8_t quantise(std::int32_t v, std::int64_t d) {
  return std::uint8_t(((d * 256 + d / 2 + v) / d - 256) & 0xFF);
}

// Codes enter at the top of the bit queue; whole 32-bit words leave little-endian.
class StreamWriter {
 public:
  explicit StreamWriter(std::vector<std::uint8_t>* out) : out_(out) {}
  void Put(std::uint16_t code, int length) {
    queue_ |= std::uint64_t(code) << bits_;
    bits_ += length;
    if (bits_ >= 32) {
      Word(std::uint32_t(queue_));
      queue_ >>= 32;
      bits_ -= 32;
    }
  }
  // The last partial word, its bits at the bottom.
  void Finish() {
    if (bits_ > 0) Word(std::uint32_t(queue_));
    queue_ = 0;
    bits_ = 0;
  }

 private:
  void Word(std::uint32_t word) {
    for (int i = 0; i < 4; ++i) out_->push_back(std::uint8_t(word >> (8 * i)));
  }
  std::vector<std::uint8_t>* out_;
  std::uint64_t queue_ = 0;
  int bits_ = 0;
};

std::uint32_t write_stream(std::span<const std::uint8_t> values, const PiconCodeTable& table,
                           std::vector<std::uint8_t>* data) {
  const std::size_t start = data->size();
  StreamWriter writer(data);
  for (std::uint8_t v : values) writer.Put(table.code[v], table.length[v]);
  writer.Put(table.code[kPiconEndSymbol], table.length[kPiconEndSymbol]);
  writer.Finish();
  return std::uint32_t(data->size() - start);
}

}  // namespace

HRESULT PiconCodec::Encode(const BinImageDescriptor& picture, PiconRecordHeader* header,
                           std::vector<std::uint8_t>* data) const {
  const int w = picture.width, h = picture.height;
  if (picture.type != 1 || picture.bits == nullptr || !PiconCodable(w, h)) return E_FAIL;
  const PiconTables& tables = GetPiconTables();
  const PiconColourTables& c = tables.colour;
  const std::size_t n = std::size_t(w) * std::size_t(h);
  const int cw = w / 2, ch = h / 2;

  std::vector<std::int32_t> luma(n), cb(n / 4), cr(n / 4);
  for (int y = 0; y < h; ++y) {
    const BYTE* row = picture.bits + std::ptrdiff_t(y) * picture.stride;
    for (int x = 0; x < w; ++x) {
      const std::size_t b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      luma[std::size_t(y) * std::size_t(w) + std::size_t(x)] = c.yr[r] + c.yg[g] + c.yb[b];
      // Chroma is summed over 2 x 2 pixels as it is made.
      const std::size_t at = std::size_t(y / 2) * std::size_t(cw) + std::size_t(x / 2);
      cb[at] += c.cbr[r] + c.cbg[g] + std::int32_t(b) * 32768;
      cr[at] += c.crb[b] + c.crg[g] + std::int32_t(r) * 32768;
    }
  }
  forward_level(luma, w, w, h);
  forward_level(luma, w, w / 2, h / 2);
  for (auto* plane : {&cb, &cr}) {
    forward_level(*plane, cw, cw, ch);
    forward_level(*plane, cw, cw / 2, ch / 2);
  }

  const auto bands = PiconBands(w, h);
  std::vector<std::int32_t> serial(n);
  SerialisePiconPlane<std::int32_t>(luma, w, bands, serial.data());
  std::vector<std::uint8_t> luma_bytes(n);
  // Low band and level-2 details at one step, the level-1 details at half of it.
  for (std::size_t i = 0; i < n; ++i) luma_bytes[i] = quantise(serial[i], i < n / 4 ? 1 << 20 : 1 << 19);
  std::array<std::vector<std::uint8_t>, 2> chroma_bytes;
  for (std::size_t p = 0; p < 2; ++p) {
    SerialisePiconPlane<std::int32_t>(p == 0 ? cb : cr, cw, std::span(bands).first(kChromaBands), serial.data());
    chroma_bytes[p].resize(n / 4);
    for (std::size_t i = 0; i < n / 4; ++i) chroma_bytes[p][i] = quantise(serial[i], 1 << 22);
  }

  data->clear();
  data->insert(data->end(), luma_bytes.begin(), luma_bytes.begin() + std::ptrdiff_t(n / 16));
  for (const auto& bytes : chroma_bytes) data->insert(data->end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(n / 64));
  header->streamLength[0] = write_stream(std::span(luma_bytes).subspan(n / 16), tables.codes[0], data);
  for (std::size_t p = 0; p < 2; ++p)
    header->streamLength[p + 1] = write_stream(std::span(chroma_bytes[p]).subspan(n / 64), tables.codes[p + 1], data);
  header->format = kPiconFormatCoded;
  header->tables[0] = 0;
  header->tables[1] = 1;
  header->tables[2] = 2;
  header->width = std::uint16_t(w);
  header->height = std::uint16_t(h);
  header->dataLength = std::uint32_t(data->size());
  return S_OK;
}

}  // namespace binsrv
