#pragma once
// The byte code of span programs, shared by the renderers and the load-time dry run.
//
// A row begins with row-mode bytes: 0 starts with a skip code, 1 with a paint code, n >= 2
// moves the row start by n - 3 rows and another row-mode byte follows. Codes then alternate
// between skips and paints. In both kinds 0 ends the row (the next row starts in the same
// mode), 1 ends the row (a row-mode byte follows) and 2 ends the program.

#include <cstddef>
#include <cstdint>

namespace vireo::spans {

inline constexpr std::uint8_t kEndRowSameMode = 0;
inline constexpr std::uint8_t kEndRowNewMode = 1;
inline constexpr std::uint8_t kEndProgram = 2;
inline constexpr std::uint8_t kRowModeSkipFirst = 0;
inline constexpr std::uint8_t kRowModePaintFirst = 1;
inline constexpr int kRowMoveBias = 3;

// How many bytes follow a code of each kind (0, 1 or 2).
constexpr std::size_t SkipOperandBytes(std::uint8_t code) { return code == 3 ? 2 : code == 4 ? 1 : 0; }
constexpr std::size_t PaintOperandBytes(std::uint8_t code) { return code == 3 ? 2 : code <= 7 ? 1 : 0; }

// Pixel counts of a skip or paint code (3..255) with the bytes after it.
inline std::size_t SkipLength(std::uint8_t code, const std::uint8_t* operand) {
  if (code == 3) return std::size_t(operand[0] | operand[1] << 8) + 508;
  if (code == 4) return std::size_t(operand[0]) + 252;
  return std::size_t(code) - 4;
}
inline std::size_t PaintLength(std::uint8_t code, const std::uint8_t* operand) {
  if (code == 3) return std::size_t(operand[0] | operand[1] << 8) + 319;
  if (code <= 7) return std::size_t(operand[0]) + 63;
  return std::size_t(code - 8) / 4 + 1;
}

// The end of a program as the renderers return it: one past the end code, rounded up to an
// even distance from the program's start.
constexpr std::size_t AlignedProgramLength(std::size_t bytesRead) { return (bytesRead + 1) & ~std::size_t{1}; }

}  // namespace vireo::spans
