// Fuzz target for binsrv2's picon records as the picon store reads them from its cache file: the
// 32-byte header and the data decoded by both decoders into a buffer of exactly the picture's
// size, which must agree whenever they accept the record, and the store's own reading of a
// record, coded or raw.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "picon/icon_cache.h"
#include "picon/picon_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> record(data, size);
  const auto header = binsrv::ReadPiconHeader(record);
  if (!header) return 0;
  const std::span<const std::uint8_t> body = record.subspan(sizeof(binsrv::PiconRecordHeader));
  // A buffer of the stored size when that is a picon's, else a small one the decoder must not
  // write into.
  const std::size_t pixels = std::size_t(header->width) * header->height;
  std::vector<std::uint8_t> plain(pixels <= binsrv::kPiconMaxPixels ? pixels * 3 : 16);
  std::vector<std::uint8_t> mmx(plain.size());
  const HRESULT a = binsrv::PiconCodec(binsrv::PiconCodec::Decoder::plain).Decode(*header, body, plain);
  const HRESULT b = binsrv::PiconCodec(binsrv::PiconCodec::Decoder::mmx).Decode(*header, body, mmx);
  if (a != b || plain != mmx) std::abort();
  std::uint64_t stamp = 0;
  binsrv::Picon24 picon;
  if (binsrv::ParsePiconRecord(binsrv::PiconCodec(binsrv::PiconCodec::Decoder::plain), record, &stamp, &picon) &&
      picon.pixels.size() != std::size_t(picon.width) * std::size_t(picon.height) * 3)
    std::abort();
  return 0;
}
