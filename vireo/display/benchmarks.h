#pragma once
// The four transfer benchmarks the mode analysis runs, in cycles, at raised priority.

#include <cstdint>

#include "win/ddraw.h"

namespace vireo {

struct TransferCycles {
  std::uint64_t long32 = 0;
  std::uint64_t word16 = 0;
  std::uint64_t byte8 = 0;
};

// String stores of zeros over the whole back buffer, 32, 16 and 8 bits at a time.
HRESULT BenchmarkFullScreenRepStos(IDirectDrawSurface* primary, TransferCycles& cycles);
// String copies of a back-buffer-sized system-memory buffer into the back buffer, with the
// caches evicted before each copy.
HRESULT BenchmarkFullScreenRepMovs(IDirectDrawSurface* primary, TransferCycles& cycles);
// Cycles of one full-screen blit, from 16 blits of a 624 x 480 `source`.
HRESULT BenchmarkFullScreenSrcBlit(IDirectDrawSurface* primary, IDirectDrawSurface* source, double& cycles);
// Cycles of one full-screen colour fill, from 16 fills of 624 x 480.
HRESULT BenchmarkFullScreenColorFillBlit(IDirectDrawSurface* primary, DWORD fill, double& cycles);

}  // namespace vireo
