// The vertical Lagrange sources eight samples at a time, gathering from the kernel's tap tables
// with AVX2 where the processor has it (chosen at run time). The sums are the integers
// LagrangeKernel::Apply forms, so the samples are the same.
#pragma once

#include "process/process_tables.h"
#include "win/types.h"

namespace fotrixp {

// Whether the processor runs AVX2 (the functions below need it).
bool VerticalSimdAvailable();

// LagrangeKernel::Build's taps four at a time: each weight x 64 x sample rounded half away from
// zero, from the same double products.
void BuildKernelAvx2(LagrangeKernel& kernel, double t);

// out[i] = kernel.Apply(rows[0][i] ^ flip, ..., rows[3][i] ^ flip) - bias for i < count.
void InterpolateSamplesAvx2(const LagrangeKernel& kernel, const BYTE* const rows[4], BYTE flip, int bias, int* out,
                            int count);
// out[i] = kernel.Apply(even[i - 1], even[i], even[i + 1], even[i + 2]) with the indices held to
// 0..count - 1: the samples between the even ones (values 0..255).
void MidpointsAvx2(const LagrangeKernel& kernel, const int* even, int* out, int count);

}  // namespace fotrixp
