/*
 * Produces the picture the simulated camera looks at and samples it. Scene::load() computes a
 * built-in pattern through fill() or reads a file through load_ppm(), and both use encode() to
 * turn RGB into luma and colour differences. The result is one row-by-row array of kWidth x
 * kHeight samples. at() indexes it without checking its size, so a new source must fill all of it.
 */
#include "parport/sim/sim_scene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

namespace norv::parport::sim {
namespace {

constexpr float kWhite = 157.0f;

struct Rgb {
  float r, g, b;  // 0 .. 1
};

// White gives y 157 with u and v at 0. The red bar (0.75, 0, 0) has a relative luma of 0.22425 and
// gives about 35.2, -17.3 and 72.4.
SceneSample encode(Rgb c) {
  const float y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
  return {kWhite * y, kWhite * 0.492f * (c.b - y), kWhite * 0.877f * (c.r - y)};
}

std::vector<SceneSample> fill(Rgb (*colour_at)(int x, int y)) {
  std::vector<SceneSample> samples(std::size_t(Scene::kWidth) * Scene::kHeight);
  for (int y = 0; y < Scene::kHeight; ++y)
    for (int x = 0; x < Scene::kWidth; ++x) samples[std::size_t(y) * Scene::kWidth + x] = encode(colour_at(x, y));
  return samples;
}

Rgb bars(int x, int) {
  static constexpr Rgb kBars[8] = {{1, 1, 1},      {.75f, .75f, 0}, {0, .75f, .75f}, {0, .75f, 0},
                                   {.75f, 0, .75f}, {.75f, 0, 0},    {0, 0, .75f},    {0, 0, 0}};
  // Integer division makes the bars 112 or 113 samples wide: x = 112 is still bar 0, x = 113 is
  // bar 1, and the last column, 897, falls in bar 7.
  return kBars[x * 8 / Scene::kWidth];
}

Rgb ramp(int x, int) {
  const float level = float(x) / float(Scene::kWidth - 1);
  return {level, level, level};
}

Rgb zone_plate(int x, int y) {
  // Frame rows are half as far apart as samples are wide on a 4:3 picture of 898 x 556 samples
  // of 4fsc; the frequency rises along x to a quarter cycle a sample at the edges.
  const double dx = x - Scene::kWidth / 2.0;
  const double dy = (y - Scene::kHeight / 2.0) * 1.16;
  // The phase k r r changes by 2 k r radians a sample, which at r = 449 is pi / 2, a quarter
  // cycle.
  const double k = 0.25 * std::numbers::pi / (Scene::kWidth / 2.0);
  const float level = float(0.5 + 0.5 * std::cos(k * (dx * dx + dy * dy)));
  return {level, level, level};
}

// One token of a PPM header: skips white space and comments.
bool header_number(std::istream& in, int& value) {
  int c = in.get();
  while (c != EOF && (std::isspace(c) || c == '#')) {
    if (c == '#')
      while (c != EOF && c != '\n') c = in.get();
    c = in.get();
  }
  if (c == EOF || !std::isdigit(c)) return false;
  long number = 0;
  while (c != EOF && std::isdigit(c)) {
    number = number * 10 + (c - '0');
    // Stops a long run of digits before `number` can overflow.
    if (number > 1'000'000) return false;
    c = in.get();
  }
  value = int(number);
  return true;  // the one white-space character after the token is consumed
}

std::unique_ptr<Scene> load_ppm(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the scene file " + path;
    return nullptr;
  }
  char magic[2] = {};
  in.read(magic, 2);
  int width = 0, height = 0, maxval = 0;
  // The calls must stay in the order width, height, maxval; the last one leaves the stream at the
  // first pixel byte. The limits are tested before the buffer is sized from them.
  if (!in || magic[0] != 'P' || magic[1] != '6' || !header_number(in, width) || !header_number(in, height) ||
      !header_number(in, maxval) || width < 1 || height < 1 || width > 16384 || height > 16384 || maxval < 1 ||
      maxval > 65535) {
    error = "the scene file " + path + " is not a binary PPM (P6) of at most 16384 x 16384";
    return nullptr;
  }
  const int bytes_per_value = maxval > 255 ? 2 : 1;
  std::vector<unsigned char> raw(std::size_t(width) * height * 3 * bytes_per_value);
  in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
  if (std::size_t(in.gcount()) != raw.size()) {
    error = "the scene file " + path + " ends before its " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels";
    return nullptr;
  }
  auto value = [&](int x, int y, int channel) {
    const std::size_t index = (std::size_t(y) * width + x) * 3 + channel;
    // Two-byte values are stored high byte first.
    const unsigned v = bytes_per_value == 2 ? (unsigned(raw[index * 2]) << 8) | raw[index * 2 + 1] : raw[index];
    return float(v) / float(maxval);
  };
  // Bilinear from the file's pixel centres to the scene's.
  std::vector<SceneSample> samples(std::size_t(Scene::kWidth) * Scene::kHeight);
  for (int sy = 0; sy < Scene::kHeight; ++sy) {
    // The half-sample shifts line up pixel centres. With a file 278 rows high, scene row 0 maps to
    // -0.25 and is clamped to 0, and row 1 maps to 0.25, a quarter of the way from file row 0 to
    // row 1.
    const double fy = std::clamp((sy + 0.5) * height / Scene::kHeight - 0.5, 0.0, double(height - 1));
    // On the last file row y1 equals y0, so the row blends with itself; a file one pixel high
    // works the same way.
    const int y0 = int(fy), y1 = std::min(y0 + 1, height - 1);
    const float wy = float(fy - y0);
    for (int sx = 0; sx < Scene::kWidth; ++sx) {
      const double fx = std::clamp((sx + 0.5) * width / Scene::kWidth - 0.5, 0.0, double(width - 1));
      const int x0 = int(fx), x1 = std::min(x0 + 1, width - 1);
      const float wx = float(fx - x0);
      float c[3];
      for (int channel = 0; channel < 3; ++channel) {
        const float top = value(x0, y0, channel) * (1 - wx) + value(x1, y0, channel) * wx;
        const float bottom = value(x0, y1, channel) * (1 - wx) + value(x1, y1, channel) * wx;
        c[channel] = top * (1 - wy) + bottom * wy;
      }
      samples[std::size_t(sy) * Scene::kWidth + sx] = encode({c[0], c[1], c[2]});
    }
  }
  return std::make_unique<Scene>(std::move(samples));
}

}  // namespace

// The built-in names come before files, so a file called bars needs a path such as ./bars.
std::unique_ptr<Scene> Scene::load(const std::string& spec, std::string& error) {
  if (spec == "bars") return std::make_unique<Scene>(fill(bars));
  if (spec == "ramp") return std::make_unique<Scene>(fill(ramp));
  if (spec == "zoneplate") return std::make_unique<Scene>(fill(zone_plate));
  return load_ppm(spec, error);
}

SceneSample Scene::at(double column, int row) const {
  // The negated test also turns NaN away before the cast to int.
  if (!(column >= 0) || column >= kWidth || row < 0 || row >= kHeight) return {0, 0, 0};
  const int x0 = int(column);
  // Beyond column 897 both neighbours are the last column, so 897.5 returns it unchanged.
  const int x1 = std::min(x0 + 1, kWidth - 1);
  const float w = float(column - x0);
  const SceneSample& a = samples_[std::size_t(row) * kWidth + x0];
  const SceneSample& b = samples_[std::size_t(row) * kWidth + x1];
  return {a.y + (b.y - a.y) * w, a.u + (b.u - a.u) * w, a.v + (b.v - a.v) * w};
}

}  // namespace norv::parport::sim
