// The readers and writers of the conversion matrix, one of each per pixel-format code, and
// its direct steps. A reader fills the common component row from one source row; a writer
// builds one destination row from it; a direct step converts a row in one go.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixvert/translator.h"
#include "win/errors.h"

namespace pixvert {

// One pixel of the common row: blue, green, red, key. Components hold `precision` bits: 8
// (5-bit values are kept scaled to 8 bits) or 10.
using Components = std::array<std::uint16_t, 4>;

// What the steps of one conversion share.
struct RowWork {
  std::vector<Components> components;  // width pixels
  int precision = 8;
  std::vector<std::uint8_t> scratch;   // width x 4 bytes
  std::vector<std::uint16_t> packed;   // width words, for the noisy 15-bit packing
  IPixvertTranslator5* translator = nullptr;
  const std::uint8_t* palette = nullptr;  // the source's 256 entries: blue, green, red, x
  std::uint32_t width = 0;
  bool dither15 = false;  // pack 15-bit pixels with random noise
};

using RowReader = HRESULT (*)(RowWork& work, const std::uint8_t* row);
using RowWriter = HRESULT (*)(RowWork& work, std::uint8_t* row);
using DirectStep = HRESULT (*)(RowWork& work, const std::uint8_t* source, std::size_t sourceBytes,
                               std::uint8_t* destination, std::size_t destinationBytes);

// Never null for one of the 19 codes (the declared-only codes answer E_NOTIMPL).
RowReader reader_for(std::uint32_t code);
RowWriter writer_for(std::uint32_t code);
// Null unless the pair has a direct step.
DirectStep direct_step_for(std::uint32_t source, std::uint32_t destination);

}  // namespace pixvert
