// Turns the raw frame store's planes into lines of the final 24-bit picture: the crop, the
// vertical source (nearest line for Fast, Lagrange-interpolated at twice the horizontal density
// for Standard and Slow), the luma curve with sharpening, the chroma rotation and scaling, the
// horizontal resampling to the final width and the colour tables' conversion. One processor
// lives with each store; Prepare readies its tables for the current settings and geometry and
// rebuilds only what changed, then ProduceLine writes any line of the picture.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "process/colour_tables.h"
#include "process/horizontal_plan.h"
#include "process/process_simd.h"
#include "process/process_tables.h"
#include "settings/device_settings.h"
#include "win/types.h"

namespace fotrixp {

class FotrixRawFrame;

// The device's processing values and its filter (0 Standard, 1 Fast, 2 Slow).
struct ProcessInputs : ProcessOptions {
  int filter = 0;
};

struct ProcessGeometry {
  int top = 0;
  int bottom = 0;
  int source_lines = 0;
  int left = 0;
  int right = 0;
};

class FrameProcessor {
 public:
  static constexpr int kFlagChroma = 1;
  static constexpr int kFlagLuma = 2;
  static constexpr int kFlagSharpen = 4;

  void Prepare(const ProcessInputs& inputs, const FotrixRawFrame& store);
  // Output line y (0 = top) of the final size: width x 3 bytes, blue, green, red.
  void ProduceLine(const FotrixRawFrame& store, int y, BYTE* bgr);

  int flags() const { return flags_; }
  const ProcessGeometry& geometry() const { return geometry_; }
  const FotrixColorTables& colour_tables() const { return colour_tables_; }
  const std::array<std::int16_t, 256>& luma_curve() const { return luma_curve_; }
  const ChromaTables& chroma_tables() const { return chroma_; }

 private:
  int Fast() const { return filter_ == 1; }
  // Fast's source line for output line y: the nearest one.
  int FastLine(const FotrixRawFrame& store, int y) const;
  void ProduceFast(const FotrixRawFrame& store, int y, BYTE* bgr);
  // The vertical source into the luma work lines (the line and, for sharpening, the lines before
  // and after) and the chroma work line: Fast's source line, or that of output line y.
  void VerticalFast(const FotrixRawFrame& store, int line);
  void VerticalInterpolated(const FotrixRawFrame& store, int y);
  void InterpolateLuma(const FotrixRawFrame& store, int base, const LagrangeKernel& kernel, std::vector<int>& out);
  const LagrangeKernel& KernelFor(int numerator, int denominator);
  void BuildKernel(LagrangeKernel& kernel, double t) const;
  void MapLuma();
  // The sharpened mapping by column and window sums: the same values as MapLuma's.
  void SharpenByColumns();
  void MapChroma();
  void Horizontal(BYTE* bgr);
  // The same through the plans' dense forms, when both have one and the chroma is resampled.
  void HorizontalDense(const std::vector<int>& luma, const std::vector<int>& chroma, BYTE* bgr);
  // Fast's line through the plans' byte forms, straight from the planes when nothing is mapped.
  void FastBytes(const FotrixRawFrame& store, int line, BYTE* bgr);

  // Settings and frame facts the tables were last built from.
  std::optional<FotrixProcessSettings> built_settings_;
  int built_median_ = -1;
  int flags_ = 0;
  int filter_ = 0;
  int width_ = 0;
  int height_ = 0;
  ProcessGeometry geometry_;
  // Horizontal: first source position, step between source samples, their count, for luma (in
  // the work line's density) and chroma (in plane B's).
  int luma_start_ = 0;
  int step_ = 1;
  int luma_count_ = 0;
  int chroma_start_ = 0;
  int chroma_count_ = 0;

  std::array<std::int16_t, 256> luma_curve_{};
  SharpenTables sharpen_;
  ChromaTables chroma_;
  FotrixColorTables colour_tables_;
  std::array<std::optional<LagrangeKernel>, 30> kernels_;
  LagrangeKernel midpoint_;
  LagrangeKernel temporary_;
  HorizontalPlan luma_plan_;
  HorizontalPlan chroma_plan_;

  // Work lines: luma before, at and after the line (0..255), mapped luma, chroma (-128..127),
  // the horizontal source sequences (chroma offset by 128).
  std::array<std::vector<int>, 3> luma_;
  std::vector<int> mapped_;
  std::vector<int> chroma_line_;
  std::vector<int> mapped_chroma_;
  std::vector<int> luma_sequence_;
  std::vector<int> u_sequence_;
  std::vector<int> v_sequence_;
  // Whether the vectorised paths run (set by Prepare), the vertical sources eight samples at a
  // time among them, and their work lines: the samples of the first plane and those between
  // them, the sharpening's column sums (two more at each end) and window sums.
  bool vector_ = false;
  bool vertical_simd_ = false;
  WideColourTables wide_tables_;
  std::vector<int> columns_;
  std::vector<int> windows_;
  std::vector<int> evens_;
  std::vector<int> odds_;
  // The dense path's 16-bit sequences (zero padded) and its resampled lines.
  std::vector<std::int16_t> luma_samples_;
  std::vector<std::int16_t> u_samples_;
  std::vector<std::int16_t> v_samples_;
  std::vector<int> luma_out_;
  std::vector<int> u_out_;
  std::vector<int> v_out_;
  // Fast's byte path (set by Prepare where both plans have a byte form and AVX2 runs): the
  // line's luma and colour-difference sequences as bytes, padded for the plans' loads, and the
  // mapped chroma line as signed bytes.
  bool fast_bytes_ = false;
  std::vector<BYTE> luma_bytes_;
  std::vector<BYTE> u_bytes_;
  std::vector<BYTE> v_bytes_;
  std::vector<std::int8_t> chroma_bytes_;
  // Its resampled lines; whether AVX-512 resamples (else AVX2) and converts them (where the
  // tables' sums fit its 16 bits).
  std::vector<BYTE> luma_pixels_;
  std::vector<BYTE> u_pixels_;
  std::vector<BYTE> v_pixels_;
  bool avx512_ = false;
  bool convert_avx512_ = false;
  // Fast repeats a source line on consecutive output lines when enlarging: the last output line
  // is kept while the next one comes from the same source line of the same store. The lines of
  // one picture come from one frame between Prepare calls.
  bool kept_ = false;
  int kept_y_ = 0;
  int kept_line_ = 0;
  const FotrixRawFrame* kept_store_ = nullptr;
  std::vector<BYTE> kept_bgr_;
};

}  // namespace fotrixp
