// One decoding loop serves all four renderers; the painting of a run is the only difference,
// chosen at compile time. Runs are filled by std::fill_n / memset and copied by memcpy, which
// the compiler turns into wide aligned stores, so the loop does one branch per code byte.
#include "spans/span_renderers.h"

#include <algorithm>
#include <cstring>

#include "spans/span_codes.h"

namespace vireo {
namespace {

template <class Pixel, bool kCopy>
const std::uint8_t* RunProgram(const std::uint8_t* program, std::uint8_t* destination,
                               std::ptrdiff_t destinationPitch, const std::uint8_t* source,
                               std::ptrdiff_t sourcePitch, Pixel value) {
  const std::uint8_t* code = program;
  std::uint8_t* rowStart = destination;
  const std::uint8_t* sourceRowStart = source;
  auto readRowMode = [&] {
    for (;;) {
      const std::uint8_t mode = *code++;
      if (mode <= spans::kRowModePaintFirst) return mode;
      const std::ptrdiff_t rows = std::ptrdiff_t(mode) - spans::kRowMoveBias;
      rowStart += rows * destinationPitch;
      if constexpr (kCopy) sourceRowStart += rows * sourcePitch;
    }
  };
  std::uint8_t mode = readRowMode();
  for (;;) {
    Pixel* out = reinterpret_cast<Pixel*>(rowStart);
    const Pixel* in = nullptr;
    if constexpr (kCopy) in = reinterpret_cast<const Pixel*>(sourceRowStart);
    bool painting = mode == spans::kRowModePaintFirst;
    for (;;) {
      const std::uint8_t c = *code++;
      if (c <= spans::kEndProgram) {
        if (c == spans::kEndProgram)
          return program + spans::AlignedProgramLength(std::size_t(code - program));
        rowStart += destinationPitch;
        if constexpr (kCopy) sourceRowStart += sourcePitch;
        if (c == spans::kEndRowNewMode) mode = readRowMode();
        break;
      }
      if (painting) {
        const std::size_t n = spans::PaintLength(c, code);
        code += spans::PaintOperandBytes(c);
        if constexpr (kCopy) {
          std::memcpy(out, in, n * sizeof(Pixel));
          in += n;
        } else if constexpr (sizeof(Pixel) == 1) {
          std::memset(out, value, n);
        } else {
          std::fill_n(out, n, value);
        }
        out += n;
      } else {
        const std::size_t n = spans::SkipLength(c, code);
        code += spans::SkipOperandBytes(c);
        out += n;
        if constexpr (kCopy) in += n;
      }
      painting = !painting;
    }
  }
}

}  // namespace

const std::uint8_t* SpanFill16(const SpanFillParams& p) {
  return RunProgram<std::uint16_t, false>(p.program, p.destination, p.destinationPitch, nullptr, 0,
                                          std::uint16_t(p.pixel));
}

const std::uint8_t* SpanFill8(const SpanFillParams& p) {
  return RunProgram<std::uint8_t, false>(p.program, p.destination, p.destinationPitch, nullptr, 0,
                                         std::uint8_t(p.pixel));
}

const std::uint8_t* SpanCopy16(const SpanCopyParams& p) {
  return RunProgram<std::uint16_t, true>(p.program, p.destination, p.destinationPitch, p.source, p.sourcePitch, 0);
}

const std::uint8_t* SpanCopy8(const SpanCopyParams& p) {
  return RunProgram<std::uint8_t, true>(p.program, p.destination, p.destinationPitch, p.source, p.sourcePitch, 0);
}

}  // namespace vireo
