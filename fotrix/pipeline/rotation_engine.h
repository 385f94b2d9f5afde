// Turns the processed 24-bit picture by the angle of a direction (rise, run) into the final
// picture: the output is the bounding box of the turned picture, black where the picture does not
// reach, each pixel sampled bilinearly with 12-bit weights from 16.16 fixed-point positions.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace fotrix {

class RotationEngine {
 public:
  // A corner of the turned picture in the output (16.16) and the source corner it comes from.
  struct Corner {
    std::int32_t x = 0, y = 0;
    std::int32_t source_x = 0, source_y = 0;
  };

  RotationEngine();
  virtual ~RotationEngine() = default;

  // The direction (rise, run) gives the angle atan2(rise, run): (0, 1) none, (1, 0) a quarter
  // turn, (0, -1) upside down, (-1, 0) the other quarter. Nothing happens when all four are
  // unchanged.
  void Setup(int rise, int run, int width, int height);

  bool identity() const { return identity_; }
  int output_width() const { return output_width_; }
  int output_height() const { return output_height_; }
  // Ordered for scan conversion: the topmost corner first, then around the picture.
  const std::array<Corner, 4>& corners() const { return corners_; }

  // Fills the output rows (blue, green, red; rows padded to four bytes; the same row order as the
  // source) from the source rows. False, touching nothing, when either span is too small.
  bool Apply(std::span<std::uint8_t> destination, std::span<const std::uint8_t> source) const;

 private:
  void ComputeSetup();
  // The output columns of row y whose source position lies inside the source picture.
  void SpanFor(std::int64_t y, std::int64_t* first, std::int64_t* last) const;

  bool identity_ = true;
  int rise_ = 0, run_ = 0;
  int width_ = 2, height_ = 2;
  int output_width_ = 2, output_height_ = 2;
  std::array<Corner, 4> corners_{};
  // Inverse mapping in 16.16: source u = u0 + x * du_dx + y * du_dy, v likewise.
  std::int64_t u0_ = 0, v0_ = 0;
  std::int64_t du_dx_ = 0, du_dy_ = 0, dv_dx_ = 0, dv_dy_ = 0;
  std::int64_t source_stride_ = 0, destination_stride_ = 0;
};

}  // namespace fotrix
