// What the simulated camera looks at: a picture of 898 x 556 (two fields of 278 lines), the area
// that frame processing takes from a raw frame at zero crop, kept as the camera's luma and two
// colour differences in signal levels (white is 157 above black).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace norv::parport::sim {

struct SceneSample {
  float y;  // luma above black, 0 .. 157
  float u;  // 0.492 (B - Y), same units
  float v;  // 0.877 (R - Y), same units
};

class Scene {
 public:
  static constexpr int kWidth = 898;
  static constexpr int kHeight = 556;

  // "bars" (75 % colour bars under a full white one), "ramp" (black to white, left to right),
  // "zoneplate" (circles whose frequency rises to a quarter of the sampling rate at the
  // edges), or the host path of a binary PPM (P6), scaled to fill the area. Null with `error`
  // set when a file cannot be read.
  static std::unique_ptr<Scene> load(const std::string& spec, std::string& error);

  // The scene at a column between 0 and kWidth (linear between columns; black outside) on a
  // frame row (0 .. kHeight - 1).
  SceneSample at(double column, int row) const;

  // kWidth x kHeight samples, rows top first.
  explicit Scene(std::vector<SceneSample> samples) : samples_(std::move(samples)) {}

 private:
  std::vector<SceneSample> samples_;  // kWidth x kHeight, rows top first
};

}  // namespace norv::parport::sim
