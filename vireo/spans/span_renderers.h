#pragma once
// The four span renderers: run one span program, filling its painted runs with one pixel value
// or copying them from a source picture at the same offsets, at 1 or 2 bytes per pixel. They
// check nothing: only programs that passed the dry run (span_validator.h) for this start
// position and source may reach them. Each returns where the next span job begins.

#include <cstddef>
#include <cstdint>

namespace vireo {

struct SpanFillParams {
  const std::uint8_t* program;
  std::uint8_t* destination;  // the pixel where the program starts
  std::ptrdiff_t destinationPitch;
  std::uint32_t pixel;  // one byte of it at 8 bits, the low 16 bits at 16
};

struct SpanCopyParams {
  const std::uint8_t* program;
  const std::uint8_t* source;  // the source pixel that matches the destination start
  std::uint8_t* destination;
  std::ptrdiff_t sourcePitch;
  std::ptrdiff_t destinationPitch;
};

const std::uint8_t* SpanFill16(const SpanFillParams& params);
const std::uint8_t* SpanFill8(const SpanFillParams& params);
const std::uint8_t* SpanCopy16(const SpanCopyParams& params);
const std::uint8_t* SpanCopy8(const SpanCopyParams& params);

}  // namespace vireo
