// The small tables processing is built from: the luma curve of brightness and contrast, the
// sharpening weights, the chroma rotation and scaling of tint and saturation, the gamma exponent
// and the 4-point Lagrange kernels. Each depends only on a few settings, so the processor
// rebuilds them when those change and every sample is then a table lookup.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace fotrixp {

// The output tables' exponent for a Gamma setting of -50..50: 0 gives 1, 50 gives 0.1, -50 gives 10.
double GammaExponent(int gamma);

// The contrast gain f: (Contrast x 480 / 50 + 160) x 32 in integer arithmetic, negative (an
// inverted curve) from -17 down.
int ContrastGain(int contrast);

// Luma curve in 1/16 output levels around the frame's median, clamped to 1024..4080.
void BuildLumaCurve(std::array<std::int16_t, 256>& curve, int median, int contrast_gain, int brightness);

// Maps a value of the luma curve or the sharpened sum (1/16 levels) to an output level.
inline int LumaLevel(int sixteenths) { return sixteenths < 1024 ? 64 : sixteenths < 4096 ? sixteenths >> 4 : 255; }

struct SharpenTables {
  // By signed index -128..127 at [j + 128]; wide enough for the largest contrast gain.
  std::array<std::int32_t, 256> s{};
  std::array<std::int32_t, 256> centre{};
  std::array<std::int32_t, 256> mean{};
};
void BuildSharpenTables(SharpenTables& tables, int sharpness, int contrast_gain);

// cos of an angle in thousandths of a degree, x 10000, from whole-degree steps interpolated.
int CosineTenThousandths(long long thousandths);

struct ChromaTables {
  // By signed chroma -128..127 at [c + 128]: the own component's scale, the other's rotation.
  std::array<std::int32_t, 256> c1{};
  std::array<std::int32_t, 256> c2{};
};
void BuildChromaTables(ChromaTables& tables, int tint, int saturation);

// A 4-point Lagrange kernel at phase t (0..1) between the second and third of four samples,
// weights x 64 premultiplied by every byte value.
struct LagrangeKernel {
  std::array<std::array<std::int32_t, 256>, 4> taps{};
  void Build(double t);
  // The four samples combined and rounded, clamped to 0..255.
  int Apply(int a, int b, int c, int d) const {
    const int sum = taps[0][std::size_t(a)] + taps[1][std::size_t(b)] + taps[2][std::size_t(c)] + taps[3][std::size_t(d)];
    return sum < 0 ? 0 : std::min((sum + 32) >> 6, 255);
  }
};

// The four Lagrange weights at phase t, summing to 1.
std::array<double, 4> LagrangeWeights(double t);

}  // namespace fotrixp
