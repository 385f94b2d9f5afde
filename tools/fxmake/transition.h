#pragma once
// A transition as the effect compiler understands it: read from a short text description, and
// turned frame by frame into a map that says, for every screen pixel, which layer paints it.
// A layer is one picture (A, B, an aux picture or a solid colour) at one offset.

#include <cstdint>
#include <string>
#include <vector>

namespace fxmake {

enum class Kind { kWipe, kBarn, kIrisBox, kIrisDiamond, kIrisCircle, kBlinds, kChecker, kDissolve, kClock,
                  kPush, kCover, kUncover, kSlide };
enum class Through { kNothing, kColour, kAux };

struct Description {
  std::string name;
  Kind kind = Kind::kWipe;
  std::string direction = "right";
  int frames = 20;
  int band = 16;  // blinds band, checker and dissolve block size in pixels
  int soft = 0;   // soft-edge width in pixels (an ordered dither across the edge)
  Through through = Through::kNothing;
  std::uint32_t colour = 0;  // 0xRRGGBB for a transition through a colour
};

// Reads `key = value` lines ('#' starts a comment). Throws std::runtime_error naming the line.
Description ParseDescription(const std::string& text);

enum class Picture : std::uint8_t { kA, kB, kAux0, kColour };
struct Layer {
  Picture picture = Picture::kA;
  int dx = 0;  // the pixel at (x, y) shows the picture's pixel (x - dx, y - dy)
  int dy = 0;
  bool operator==(const Layer&) const = default;
};

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;

struct FrameMap {
  std::vector<Layer> layers;
  std::vector<std::uint8_t> pixels;  // kWidth x kHeight layer indices
};

// Frame `k` of the description's frames: the first is all A, the last all B.
FrameMap MakeFrame(const Description& d, int k);

}  // namespace fxmake
