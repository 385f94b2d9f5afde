// regionmake MASK.png OUT.h: the window outline of a skin as a C++ table of rectangles. Each run
// of rows with the same opaque spans (alpha or grey at least half) becomes one rectangle per span,
// top to bottom; the bounds enclose them all.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "norv/host_temporary_file.h"
#include "png_picture.h"

namespace {

struct Span {
  int left, right;
  bool operator==(const Span&) const = default;
};

std::vector<Span> RowSpans(const nibmake::RgbaPicture& mask, int y) {
  std::vector<Span> spans;
  int start = -1;
  for (int x = 0; x <= mask.width; ++x) {
    bool inside = false;
    if (x < mask.width) {
      const std::uint8_t* p = &mask.rgba[(std::size_t(y) * mask.width + x) * 4];
      inside = p[3] >= 128 && p[0] >= 128;
    }
    if (inside && start < 0) start = x;
    if (!inside && start >= 0) {
      spans.push_back({start, x});
      start = -1;
    }
  }
  return spans;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: regionmake MASK.png OUT.h\n");
    return 2;
  }
  nibmake::RgbaPicture mask;
  std::string error;
  if (!nibmake::ReadPng(argv[1], &mask, &error)) {
    std::fprintf(stderr, "regionmake: %s\n", error.c_str());
    return 1;
  }
  struct Rect {
    int left, top, right, bottom;
  };
  std::vector<Rect> rects;
  int y = 0;
  while (y < mask.height) {
    const std::vector<Span> spans = RowSpans(mask, y);
    int end = y + 1;
    while (end < mask.height && RowSpans(mask, end) == spans) ++end;
    for (const Span& span : spans) rects.push_back({span.left, y, span.right, end});
    y = end;
  }
  if (rects.empty()) {
    std::fprintf(stderr, "regionmake: %s has no opaque pixel\n", argv[1]);
    return 1;
  }
  Rect bounds = rects.front();
  for (const Rect& r : rects) {
    bounds.left = std::min(bounds.left, r.left);
    bounds.top = std::min(bounds.top, r.top);
    bounds.right = std::max(bounds.right, r.right);
    bounds.bottom = std::max(bounds.bottom, r.bottom);
  }
  std::ostringstream out;
  out << "// Made by regionmake from the skin's mask; do not edit.\n#pragma once\n\n#include <cstdint>\n\n"
      << "struct RegionRect {\n  std::int16_t left, top, right, bottom;\n};\n\n"
      << "inline constexpr int kRegionMaskWidth = " << mask.width << ";\n"
      << "inline constexpr int kRegionMaskHeight = " << mask.height << ";\n"
      << "inline constexpr long kRegionBounds[4] = {" << bounds.left << ", " << bounds.top << ", " << bounds.right
      << ", " << bounds.bottom << "};\n"
      << "inline constexpr RegionRect kRegionTable[] = {\n";
  for (const Rect& r : rects) out << "    {" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "},\n";
  out << "};\n";
  norv::HostTemporaryFile temporary{std::filesystem::path(argv[2])};
  {
    std::ofstream file;
    if (!temporary.path().empty()) file.open(temporary.path(), std::ios::binary);
    file << out.str();
    if (!file) {
      std::fprintf(stderr, "regionmake: cannot write %s\n", argv[2]);
      return 1;
    }
  }
  return temporary.replace(argv[2]) ? 0 : 1;
}
