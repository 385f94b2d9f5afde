// Frame maps of the transitions. Most kinds give every pixel a threshold in [0, 1): the pixel
// turns to B once the transition's progress passes it, so the first frame is all A and the
// last all B. The moving kinds (push, cover, uncover, slide) shift whole pictures instead.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "transition.h"

namespace fxmake {
namespace {

constexpr double kTop = 0.999999;  // thresholds stay below 1 so that the last frame is all B

// An 8x8 ordered dither in [0, 1), spreading a soft edge over neighbouring pixels.
double Dither(int x, int y) {
  static constexpr int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
                                       {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                                       {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                                       {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
  return kBayer[y & 7][x & 7] / 64.0;
}

double Hash01(int x, int y) {
  std::uint32_t h = std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return (h >> 8) / double(1u << 24);
}

[[noreturn]] void BadDirection(const Description& d) {
  throw std::runtime_error(d.name + ": direction " + d.direction + " does not fit this kind");
}

double Clamp(double t) { return std::clamp(t, 0.0, kTop); }

// The threshold of pixel (x, y) for the threshold kinds.
double Threshold(const Description& d, int x, int y) {
  const double fx = (x + 0.5) / kWidth, fy = (y + 0.5) / kHeight;
  const double cx = std::abs(fx - 0.5) * 2, cy = std::abs(fy - 0.5) * 2;  // 0 at the centre, 1 at the edge
  const std::string& dir = d.direction;
  switch (d.kind) {
    case Kind::kWipe: {
      const bool right = dir.find("right") != std::string::npos, left = dir.find("left") != std::string::npos;
      const bool down = dir.find("down") != std::string::npos, up = dir.find("up") != std::string::npos;
      const double h = right ? fx : left ? 1 - fx : 0, v = down ? fy : up ? 1 - fy : 0;
      if (!(right || left || down || up) || (right && left) || (up && down)) BadDirection(d);
      return Clamp((right || left) && (up || down) ? (h + v) / 2 : h + v);
    }
    case Kind::kBarn:
      if (dir == "horizontal-out") return Clamp(cx);
      if (dir == "horizontal-in") return Clamp(1 - cx);
      if (dir == "vertical-out") return Clamp(cy);
      if (dir == "vertical-in") return Clamp(1 - cy);
      BadDirection(d);
    case Kind::kIrisBox:
    case Kind::kIrisDiamond:
    case Kind::kIrisCircle: {
      const double t = d.kind == Kind::kIrisBox       ? std::max(cx, cy)
                       : d.kind == Kind::kIrisDiamond ? (cx + cy) / 2
                                                      : std::hypot(cx, cy) / std::numbers::sqrt2;
      if (dir == "out") return Clamp(t);
      if (dir == "in") return Clamp(1 - t);
      BadDirection(d);
    }
    case Kind::kBlinds:
      if (dir == "horizontal") return Clamp((y % d.band + 0.5) / d.band);
      if (dir == "vertical") return Clamp((x % d.band + 0.5) / d.band);
      BadDirection(d);
    case Kind::kChecker: {
      const int parity = (x / d.band + y / d.band) & 1;
      return Clamp((parity + (x % d.band + 0.5) / d.band) / 2);
    }
    case Kind::kDissolve:
      return Clamp(Hash01(x / d.band, y / d.band));
    case Kind::kClock: {
      double angle = std::atan2(fx - 0.5, 0.5 - fy);  // from twelve o'clock, clockwise
      if (dir == "anticlockwise") angle = -angle;
      else if (dir != "clockwise") BadDirection(d);
      return Clamp(std::fmod(angle + 2 * std::numbers::pi, 2 * std::numbers::pi) / (2 * std::numbers::pi));
    }
    default:
      break;
  }
  throw std::logic_error("not a threshold kind");
}

class MapBuilder {
 public:
  MapBuilder() { map_.pixels.resize(std::size_t(kWidth) * kHeight); }
  std::uint8_t Index(Layer layer) {
    const auto it = std::find(map_.layers.begin(), map_.layers.end(), layer);
    if (it != map_.layers.end()) return std::uint8_t(it - map_.layers.begin());
    map_.layers.push_back(layer);
    return std::uint8_t(map_.layers.size() - 1);
  }
  void Set(int x, int y, std::uint8_t layer) { map_.pixels[std::size_t(y) * kWidth + std::size_t(x)] = layer; }
  FrameMap Take() { return std::move(map_); }

 private:
  FrameMap map_;
};

FrameMap ThresholdFrame(const Description& d, double progress) {
  MapBuilder map;
  const std::uint8_t a = map.Index({Picture::kA}), b = map.Index({Picture::kB});
  const bool through = d.through != Through::kNothing;
  const std::uint8_t middle = !through ? a : map.Index({d.through == Through::kAux ? Picture::kAux0 : Picture::kColour});
  const double soft = d.soft / double(kWidth);
  // Through a middle picture, the first half turns A into it and the second half it into B.
  const double toB = through ? std::max(0.0, 2 * progress - 1) : progress;
  const double toMiddle = through ? std::min(1.0, 2 * progress) : progress;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double t = Threshold(d, x, y) + soft * Dither(x, y);
      map.Set(x, y, t < toB * (1 + soft) ? b : t < toMiddle * (1 + soft) ? middle : a);
    }
  return map.Take();
}

FrameMap MovingFrame(const Description& d, double progress) {
  if (d.through != Through::kNothing) throw std::runtime_error(d.name + ": moving kinds go straight from A to B");
  MapBuilder map;
  const std::string& dir = d.direction;
  const bool horizontal = d.kind == Kind::kSlide ? dir == "horizontal" : dir == "right" || dir == "left";
  if (d.kind == Kind::kSlide ? dir != "horizontal" && dir != "vertical"
                             : dir != "right" && dir != "left" && dir != "down" && dir != "up")
    BadDirection(d);
  const int extent = horizontal ? kWidth : kHeight;
  auto layer = [&](Picture picture, int shift) {
    return map.Index(horizontal ? Layer{picture, shift, 0} : Layer{picture, 0, shift});
  };
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int u = horizontal ? x : y;
      std::uint8_t index = 0;
      if (d.kind == Kind::kSlide) {  // A parts in the middle and both halves slide out
        const int half = extent / 2, s = int(std::lround(progress * half));
        index = u < half - s ? layer(Picture::kA, -s) : u >= half + s ? layer(Picture::kA, s) : layer(Picture::kB, 0);
      } else {
        const int s = int(std::lround(progress * extent));
        const bool forward = dir == "right" || dir == "down";
        const bool incoming = forward ? u < s : u >= extent - s;
        const int inShift = forward ? s - extent : extent - s;  // where B stands while it comes in
        const int outShift = forward ? s : -s;                 // where A stands while it goes out
        if (incoming)
          index = d.kind == Kind::kUncover ? layer(Picture::kB, 0) : layer(Picture::kB, inShift);
        else
          index = d.kind == Kind::kCover ? layer(Picture::kA, 0) : layer(Picture::kA, outShift);
      }
      map.Set(x, y, index);
    }
  return map.Take();
}

}  // namespace

FrameMap MakeFrame(const Description& d, int k) {
  const double progress = d.frames < 2 ? 1.0 : double(k) / (d.frames - 1);
  switch (d.kind) {
    case Kind::kPush:
    case Kind::kCover:
    case Kind::kUncover:
    case Kind::kSlide:
      return MovingFrame(d, progress);
    default:
      return ThresholdFrame(d, progress);
  }
}

}  // namespace fxmake
