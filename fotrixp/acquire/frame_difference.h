// One line of a frame-difference pass. The camera's frames alternate the phase of their colour
// subcarrier, so the same line of two frames read one after the other holds the same luma and
// opposite chroma: their mean is the luma and half their difference the chroma, which is then
// demodulated against the colour burst.
#pragma once

#include <span>

#include "acquire/chroma_demodulator.h"
#include "win/types.h"

namespace fotrixp {

// Where the picture starts in a raw line, in samples from its found start.
inline constexpr int kRawPictureStart = 197;
// Raw samples a frame-difference line reads from its start.
inline constexpr int kRawLineReach = kRawPictureStart + 914 + 2;

// Writes the 914 luma samples and the stored chroma (none when `demodulator` is null: 0) of the
// line whose raw samples from its start are `earlier` (the stored frame) and `current`, each at
// least kRawLineReach long. A sample at 255 was clipped by the converter and stands for more:
// it takes the level its neighbours predict when that is higher. Returns the line's mean luma.
int FrameDifferenceLine(std::span<const BYTE> earlier, std::span<const BYTE> current, ChromaDemodulator* demodulator,
                        std::span<BYTE> luma, std::span<BYTE> chroma);

// The level a clipped sample at `s[k]` (s[k - 2] .. s[k + 2] readable) stands for.
int UnclippedSample(const BYTE* s);

}  // namespace fotrixp
