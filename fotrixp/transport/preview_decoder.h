// The colour preview: 37,076 bytes of composite video from the camera (four samples a colour
// subcarrier cycle, every third sample of every third line) turned into the 300 x 90 preview
// picture. Luma and chroma are parted by short filters, the chroma demodulated by sample phase
// against each line's burst and averaged with the line before (the PAL delay line); saturated
// samples tell an over-exposed picture. Every search and line stays inside the block, so a block
// without syncs still gives all 90 rows.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "process/colour_tables.h"
#include "win/types.h"

namespace fotrixp {

class FotrixPreviewDecoder {
 public:
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 90;
  static constexpr int kStride = kWidth * 3;

  // Decodes `raw` into the bits of the bottom-up 24-bit DIB (kHeight rows of kStride bytes);
  // true when the picture is over-exposed.
  bool Decode(std::span<const BYTE> raw, BYTE* bits, const FotrixColorTables& tables);

 private:
  int Sample(int at) const { return at >= 0 && at < int(raw_.size()) ? raw_[std::size_t(at)] : 0; }
  int FindSync(int at, int limit) const;
  int BurstPhase(int at) const;
  void DecodeLine(int sync, BYTE* row, const FotrixColorTables& tables);

  std::span<const BYTE> raw_;
  int hot_ = 0;
  bool pal_ = false;
  // The previous line's chroma, V then U for each pixel.
  std::array<std::int8_t, 2 * kWidth> delay_{};
};

}  // namespace fotrixp
