// The Dib's BMP reader over arbitrary bytes; a picture that reads is also written back and
// converted, so the whole Dib is exercised on what the reader accepted.
#include <cstddef>
#include <cstdint>
#include <span>

#include "bmp_io.h"
#include "foundation/dib.h"

namespace {

class NullSink final : public norv::foundation::dib::ByteSink {
 public:
  bool write(std::span<const std::uint8_t>) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  norv::foundation::dib::MemorySource source(std::span<const std::uint8_t>(data, size));
  Dib dib;
  if (norv::foundation::dib::read_bmp(source, dib) != 0) return 0;
  NullSink sink;
  norv::foundation::dib::write_bmp(sink, dib);
  auto converted = dib.CreateConverted24();
  auto clone = dib.Clone();
  return 0;
}
