// One decoding loop serves all four renderers; the painting of a run is the only difference,
// chosen at compile time. Runs are filled by std::fill_n / memset and copied by memcpy, which
// the compiler turns into wide aligned stores, so the loop does one branch per code byte.
#include "spans/span_renderers.h"

#include <algorithm>
#include <cstring>

#include "spans/span_codes.h"

namespace vireo {
namespace {

// Dissolves are mostly runs of a few pixels. Up to 16 bytes are moved by two stores of one
// width that may overlap, chosen by the run's size: fewer branches than a loop, and no call.
constexpr std::size_t kShortRunBytes = 16;

template <class Word>
inline void StorePair(std::uint8_t* out, std::size_t bytes, Word first, Word last) {
  std::memcpy(out, &first, sizeof(Word));
  std::memcpy(out + bytes - sizeof(Word), &last, sizeof(Word));
}

template <class Word>
inline void MovePair(std::uint8_t* out, const std::uint8_t* in, std::size_t bytes) {
  Word first, last;
  std::memcpy(&first, in, sizeof(Word));
  std::memcpy(&last, in + bytes - sizeof(Word), sizeof(Word));
  StorePair(out, bytes, first, last);
}

// 1 to 16 bytes.
template <class Pixel>
inline void CopyShort(Pixel* to, const Pixel* from, std::size_t bytes) {
  auto* out = reinterpret_cast<std::uint8_t*>(to);
  const auto* in = reinterpret_cast<const std::uint8_t*>(from);
  if (bytes >= 8) MovePair<std::uint64_t>(out, in, bytes);
  else if (bytes >= 4) MovePair<std::uint32_t>(out, in, bytes);
  else if (bytes >= 2) MovePair<std::uint16_t>(out, in, bytes);
  else *out = *in;
}

// 1 to 16 bytes of a pattern that repeats the pixel value in every byte position.
template <class Pixel>
inline void FillShort(Pixel* to, std::uint64_t pattern, std::size_t bytes) {
  auto* out = reinterpret_cast<std::uint8_t*>(to);
  if (bytes >= 8) StorePair<std::uint64_t>(out, bytes, pattern, pattern);
  else if (bytes >= 4) StorePair<std::uint32_t>(out, bytes, std::uint32_t(pattern), std::uint32_t(pattern));
  else if (bytes >= 2) StorePair<std::uint16_t>(out, bytes, std::uint16_t(pattern), std::uint16_t(pattern));
  else *out = std::uint8_t(pattern);
}

template <class Pixel, bool kCopy>
const std::uint8_t* RunProgram(const std::uint8_t* program, std::uint8_t* destination,
                               std::ptrdiff_t destinationPitch, const std::uint8_t* source,
                               std::ptrdiff_t sourcePitch, Pixel value) {
  const std::uint64_t pattern = sizeof(Pixel) == 1 ? std::uint64_t(std::uint8_t(value)) * 0x0101010101010101u
                                                   : std::uint64_t(std::uint16_t(value)) * 0x0001000100010001u;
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
        if (n * sizeof(Pixel) <= kShortRunBytes) {
          if constexpr (kCopy) CopyShort(out, in, n * sizeof(Pixel));
          else FillShort(out, pattern, n * sizeof(Pixel));
        } else if constexpr (kCopy) {
          std::memcpy(out, in, n * sizeof(Pixel));
        } else if constexpr (sizeof(Pixel) == 1) {
          std::memset(out, value, n);
        } else {
          std::fill_n(out, n, value);
        }
        if constexpr (kCopy) in += n;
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
