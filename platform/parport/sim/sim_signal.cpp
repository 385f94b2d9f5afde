#include "parport/sim/sim_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace norv::parport::sim {
namespace {

constexpr double kSyncEnd = 83;
constexpr double kBurstStart = 97;
constexpr double kBurstEnd = 139;
constexpr double kPictureStart = 186;
constexpr double kPictureEnd = 1108;
constexpr double kGreySyncEnd = 41.5;
constexpr double kSamplingPhase = std::numbers::pi / 4;  // samples fall on the burst's axes
constexpr int kFieldMemoryBytes = kFieldPreroll + kFieldBytes;

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// A small deterministic generator, so that a capture's noise and jitter repeat run after run.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // Uniform in [-1, 1).
  double uniform() { return double(next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }
  // Close to a normal deviate of standard deviation 1 (four uniforms).
  double normal() { return (uniform() + uniform() + uniform() + uniform()) * 0.8660254037844386; }

 private:
  std::uint64_t state_;
};

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// One line of composite video as the camera's input carries it.
struct Line {
  const Scene* scene = nullptr;
  const SimOptions* options = nullptr;
  int scene_row = -1;   // -1: a blank line (sync and burst only)
  int pal_sign = 1;     // the PAL switch: the sign of V
  double chroma_sign = 1;
  double gain = 1;

  // The level at `t` samples from the sync edge, when the subcarrier phase is that of sample
  // time `time`.
  double at(double t, double time) const {
    const double theta = std::numbers::pi / 2 * time + kSamplingPhase;
    const double sine = std::sin(theta), cosine = std::cos(theta);
    const double sync_weight = std::min(clamp01((t + 1) / 2), clamp01((kSyncEnd + 1 - t) / 2));
    if (sync_weight > 0) return kBlankLevel + (kSyncLevel - kBlankLevel) * sync_weight;
    if (t >= kBurstStart - 1 && t < kBurstEnd + 1) {
      if (!options->colour || !options->burst) return kBlankLevel;
      const double envelope = std::min(clamp01((t - kBurstStart + 1) / 2), clamp01((kBurstEnd + 1 - t) / 2));
      // At ±135°: U = -A / √2, V = ±A / √2.
      const double burst = kBurstAmplitude * std::numbers::sqrt2 / 2 * (-sine + pal_sign * cosine);
      return kBlankLevel + chroma_sign * envelope * burst;
    }
    if (t < kPictureStart || t >= kPictureEnd || scene_row < 0) return kBlankLevel;
    const SceneSample s = scene->at(t - kSceneStart, scene_row);
    const double chroma = options->colour ? chroma_sign * (s.u * sine + pal_sign * s.v * cosine) : 0.0;
    return kBlankLevel + gain * (s.y + chroma);
  }
};

double video_gain(const SimOptions& options) { return options.hot ? 2.0 : options.clip ? 1.3 : 1.0; }

// The scene row of a field row, or -1 outside the picture.
int scene_row(int field_row, int parity) {
  return field_row >= 0 && field_row < kFieldRows ? 2 * field_row + parity : -1;
}

// Noise, the second ADC half's offset and the converter's range, per readout byte.
class Converter {
 public:
  Converter(const SimOptions& options, int capture) : options_(options), random_(std::uint64_t(capture) * 2 + 1) {}
  std::uint8_t operator()(double level, std::size_t position) {
    if (options_.noise > 0) level += options_.noise * random_.normal();
    if (position & 1) level += options_.offset;
    return std::uint8_t(std::clamp(std::lround(level), 0l, 255l));
  }

 private:
  const SimOptions& options_;
  Random random_;
};

// Each stream line's timing error, in samples, the same for every read of one capture.
double line_jitter(const SimOptions& options, int capture, std::int64_t line) {
  if (options.jitter <= 0) return 0;
  Random random(std::uint64_t(capture) * 1000003u + std::uint64_t(line + 1000));
  return options.jitter * random.uniform();
}

Line make_line(const Scene& scene, const SimOptions& options, const FieldCapture& capture, std::int64_t stream_line,
               int field_row) {
  Line line;
  line.scene = &scene;
  line.options = &options;
  line.scene_row = scene_row(field_row, capture.parity);
  line.pal_sign = ((stream_line + capture.parity) & 1) == 0 ? 1 : -1;
  line.chroma_sign = capture.inverted ? -1 : 1;
  line.gain = video_gain(options);
  return line;
}

std::vector<std::uint8_t> field_memory(const Scene& scene, const SimOptions& options, const FieldCapture& capture) {
  std::vector<std::uint8_t> memory(kFieldMemoryBytes);
  Converter convert(options, capture.number);
  const int length = capture.short_line ? kShortLineSamples : kLineSamples;
  const double shift = capture.short_line ? 0.5 : 0.0;
  std::int64_t cached_line = INT64_MIN;
  Line line;
  double delay = 0;
  for (std::size_t b = 0; b < memory.size(); ++b) {
    const std::int64_t relative = std::int64_t(b) - kFieldFirstEdge;
    const std::int64_t q = floor_div(relative, length);
    if (q != cached_line) {
      cached_line = q;
      line = make_line(scene, options, capture, q, int(q) - kFieldFirstRowLine);
      delay = line_jitter(options, capture.number, q);
    }
    const double t = double(relative - q * length) + shift - delay;
    memory[b] = convert(line.at(t, double(q) * kLineSamples + t), b);
  }
  return memory;
}

std::vector<std::uint8_t> grey_memory(const Scene& scene, const SimOptions& options, const FieldCapture& capture) {
  std::vector<std::uint8_t> memory(std::size_t(kGreyEdge0 + (kGreyLines + 1) * kGreyLineSamples));
  Converter convert(options, capture.number);
  const double gain = video_gain(options);
  for (std::size_t i = 0; i < memory.size(); ++i) {
    const double position = double(i) + 0.5;
    const auto k = std::int64_t(std::floor((position - kGreyEdge0) / kGreyLineSamples));
    const double t = position - kGreyEdge0 - double(k) * kGreyLineSamples - line_jitter(options, capture.number, k) / 2;
    double level = kBlankLevel;
    const double sync_weight = std::min(clamp01(t + 0.5), clamp01(kGreySyncEnd + 0.5 - t));
    if (sync_weight > 0) {
      level = kBlankLevel + (kSyncLevel - kBlankLevel) * sync_weight;
    } else if (t >= kGreyVideoStart && t < kGreyVideoStart + kGreyVideoSamples) {
      const int row = scene_row(int(2 * (k - 2)), capture.parity);
      if (row >= 0)
        level += gain * scene.at((t - kGreyVideoStart) * Scene::kWidth / kGreyVideoSamples, row).y;
    }
    memory[i] = convert(level, i);
  }
  return memory;
}

std::vector<std::uint8_t> colour_block(const Scene& scene, const SimOptions& options, const FieldCapture& capture) {
  std::vector<std::uint8_t> memory(kColourBlockBytes);
  Converter convert(options, capture.number);
  for (std::size_t i = 0; i < memory.size(); ++i) {
    const std::int64_t virtual_position = (std::int64_t(i) - kColourBlockLead) * 3;
    const std::int64_t u = floor_div(virtual_position, kLineSamples);
    const std::int64_t q = 3 * u - 3;
    const Line line = make_line(scene, options, capture, q, int(q) - kFieldFirstRowLine);
    const double t = double(virtual_position - u * kLineSamples - 30) - line_jitter(options, capture.number, q);
    // The subcarrier's time runs backwards along the line: three field-rate samples back are a
    // quarter turn forwards.
    memory[i] = convert(line.at(t, double(q) * kLineSamples - t), i);
  }
  return memory;
}

}  // namespace

std::vector<std::uint8_t> make_field_memory(const Scene& scene, const SimOptions& options, const FieldCapture& capture) {
  if (capture.preview)
    return capture.colour_block ? colour_block(scene, options, capture) : grey_memory(scene, options, capture);
  return field_memory(scene, options, capture);
}

}  // namespace norv::parport::sim
