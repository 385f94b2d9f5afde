// Processing eight samples at a time with AVX2 where the processor has it (chosen at run time):
// the vertical Lagrange sources gathering from the kernel's tap tables, the kernels' taps, and
// the colour conversion gathering from 32-bit copies of the colour tables. Every value is the
// integer the plain code forms, so the pictures are the same.
#pragma once

#include <array>
#include <cstdint>

#include "process/colour_tables.h"
#include "process/process_tables.h"
#include "win/types.h"

// Functions built for AVX2 on x86 (the rest of the program keeps the baseline instruction set).
#if defined(__x86_64__) || defined(__i386__)
#define FOTRIXP_AVX2 __attribute__((target("avx2")))
#define FOTRIXP_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#endif

namespace fotrixp {

// Whether the processor runs AVX2 (the functions below need it).
bool Avx2Available();

// LagrangeKernel::Build's taps four at a time: each weight x 64 x sample rounded half away from
// zero, from the same double products.
void BuildKernelAvx2(LagrangeKernel& kernel, double t);

// out[i] = kernel.Apply(rows[0][i] ^ flip, ..., rows[3][i] ^ flip) - bias for i < count.
void InterpolateSamplesAvx2(const LagrangeKernel& kernel, const BYTE* const rows[4], BYTE flip, int bias, int* out,
                            int count);
// out[i] = kernel.Apply(even[i - 1], even[i], even[i + 1], even[i + 2]) with the indices held to
// 0..count - 1: the samples between the even ones (values 0..255).
void MidpointsAvx2(const LagrangeKernel& kernel, const int* even, int* out, int count);

// The colour differences' sequences of a line of signed chroma (U on even positions, V on odd
// ones), from position `start` on for `count` samples, offset by 128: a sample's own component is
// itself, its other one the mean of its neighbours (one of them at a line end), as the plain path
// forms them.
void ChromaSequencesAvx2(const std::int8_t* chroma, int line, int start, int count, BYTE* u, BYTE* v);

// The colour tables widened to 32 bits, indexed as FotrixColorTables' own arrays (chroma from
// 0 for -128); each chroma entry holds both of its terms, blue's or red's in the low 16 bits and
// green's in the high ones.
struct WideColourTables {
  std::array<std::int32_t, 256> y{}, u_terms{}, v_terms{};
  std::array<std::int32_t, FotrixColorTables::kOutputEntries> blue{}, green{}, red{};
  void Fill(const FotrixColorTables& tables);
};

// FotrixColorTables::Convert(y[x], u[x] - 128, v[x] - 128, bgr + 3 * x) for x < count.
void ConvertLineAvx2(const FotrixColorTables& tables, const WideColourTables& wide, const int* y, const int* u,
                     const int* v, int count, BYTE* bgr);
// The same from bytes.
void ConvertBytesAvx2(const FotrixColorTables& tables, const WideColourTables& wide, const BYTE* y, const BYTE* u,
                      const BYTE* v, int count, BYTE* bgr);

// Whether the processor runs AVX-512 with byte permutes (ConvertBytesAvx512 needs it).
bool Avx512Available();
// Whether every colour sum of the tables can be formed in 16 bits: the luma term plus 8, and that
// plus green's V term, never leave them, so only a last saturating addition can, and it keeps the
// clamp's side.
bool SumsFitWords(const FotrixColorTables& tables);
// ConvertBytesAvx2's bytes sixty-four pixels at a time without gathers, for tables SumsFitWords
// accepts.
void ConvertBytesAvx512(const FotrixColorTables& tables, const BYTE* y, const BYTE* u, const BYTE* v, int count,
                        BYTE* bgr);

}  // namespace fotrixp
