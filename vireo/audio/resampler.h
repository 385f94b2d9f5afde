#pragma once
// The mixing routines: each adds one block of a source, resampled to 44,100 frames a second of
// 16-bit stereo, into the output with a gain per channel and clipping.
//
// The source frames come with three frames of history before the block's own: output frame k
// of a 44,100 Hz source takes source frame k + 1 of them, and the cubic routines put their
// first output frame the start phase past the same frame, interpolating between frames 1 and 2
// of a four-frame window that moves on by the phase's whole frames. A block of a source slower
// than the output may end inside a frame: the next block starts with the fraction left over.

#include <array>
#include <cstdint>
#include <span>

namespace vireo::audio {

// One step of a source frame in 8.24 fixed point.
inline constexpr std::uint32_t kPhaseOne = 1u << 24;

struct CubicWeights {
  float c0, c1, c2, c3;
};
using CubicTable = std::array<CubicWeights, 256>;

// The 4-point Lagrange weights for samples at -1, 0, 1, 2 at t = k / 256.
const CubicTable& Cubic();
CubicWeights CubicWeightsAt(double t);

struct Gains {
  float left = 1.0f;
  float right = 1.0f;
};

// A source block: its sample bytes (8-bit samples already signed), its kind (SampleKind bits)
// and how many whole frames it holds, history included.
struct SourceBlock {
  const std::uint8_t* bytes = nullptr;
  std::size_t frames = 0;
  unsigned kind = 0;
};

// True when a source of this kind and step takes the integer path without interpolation.
bool CopiesDirectly(unsigned kind, std::uint32_t step);

// Adds `out.size() / 2` output frames from the source at `step` (source frames per output
// frame in 8.24) into `out`, the first `start` (a fraction of a frame in 8.24) past frame 1.
void MixSource(const SourceBlock& source, std::uint32_t step, std::uint32_t start, Gains gains,
               std::span<std::int16_t> out);

}  // namespace vireo::audio
