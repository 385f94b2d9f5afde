/*
 * Turns the text of a transition description, one "key = value" pair per line, into a Description.
 * ParseDescription cuts each line at '#', splits it at the first '=' and handles the value by its
 * key, with Number and kKinds checking numbers and kinds. A line it refuses throws
 * std::runtime_error with the line's number, so no half-read description is returned. Keys can
 * come in any order, and a repeated key takes its later value.
 */
#include <map>
#include <sstream>
#include <stdexcept>

#include "transition.h"

namespace fxmake {
namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// std::stoi stops at the first character that is no digit, so `used` is compared with the whole
// length: "12x" uses 2 of 3 characters and is refused. A number too big for an int throws inside
// and ends in the same error.
int Number(const std::string& value, int low, int high, int line) {
  std::size_t used = 0;
  int n = 0;
  try {
    n = std::stoi(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != value.size() || n < low || n > high)
    throw std::runtime_error("line " + std::to_string(line) + ": expected a number from " + std::to_string(low) +
                             " to " + std::to_string(high));
  return n;
}

const std::map<std::string, Kind> kKinds = {
    {"wipe", Kind::kWipe},         {"barn", Kind::kBarn},       {"iris-box", Kind::kIrisBox},
    {"iris-diamond", Kind::kIrisDiamond}, {"iris-circle", Kind::kIrisCircle}, {"blinds", Kind::kBlinds},
    {"checker", Kind::kChecker},   {"dissolve", Kind::kDissolve}, {"clock", Kind::kClock},
    {"push", Kind::kPush},         {"cover", Kind::kCover},     {"uncover", Kind::kUncover},
    {"slide", Kind::kSlide}};

}  // namespace

Description ParseDescription(const std::string& text) {
  Description d;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Without a '#', find gives npos and substr keeps the whole line.
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const auto equals = line.find('=');
    if (equals == std::string::npos) throw std::runtime_error("line " + std::to_string(number) + ": no '='");
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    if (key == "name") {
      d.name = value;
    } else if (key == "kind") {
      const auto it = kKinds.find(value);
      if (it == kKinds.end()) throw std::runtime_error("line " + std::to_string(number) + ": unknown kind " + value);
      d.kind = it->second;
    } else if (key == "direction") {
      // Taken as it stands: a direction is not checked here against the kind.
      d.direction = value;
    } else if (key == "frames") {
      d.frames = Number(value, 2, 240, number);
    } else if (key == "band") {
      d.band = Number(value, 1, 240, number);
    } else if (key == "soft") {
      d.soft = Number(value, 0, 320, number);
    } else if (key == "through") {
      std::istringstream words(value);
      std::string what;
      words >> what;
      if (what == "aux") {
        d.through = Through::kAux;
      } else if (what == "colour") {
        int r = -1, g = -1, b = -1;
        words >> r >> g >> b;
        // The stream is tested as well as the ranges, because a word that is no number leaves 0 in
        // its variable, which is in range.
        if (!words || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
          throw std::runtime_error("line " + std::to_string(number) + ": through colour R G B (0..255)");
        d.through = Through::kColour;
        // Packed as 0xRRGGBB: 255 128 0 gives 0xFF8000.
        d.colour = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
      } else {
        throw std::runtime_error("line " + std::to_string(number) + ": through aux or through colour R G B");
      }
    } else {
      throw std::runtime_error("line " + std::to_string(number) + ": unknown key " + key);
    }
  }
  if (d.name.empty()) throw std::runtime_error("the description has no name");
  return d;
}

}  // namespace fxmake
