// norv_iconmake: draws icons from a text description into .ico files, and writes the resource
// text (tools/rc) that links them into a module.
//
//   norv_iconmake ICONS.txt OUTPUT_FOLDER
//
// The text, one statement a line (a '#' standing alone starts a comment). Each icon is drawn on a square of 32
// units, y down, and made at 16, 32 and 48 pixels (32-bit colour with alpha, and the mask):
//
//   icon <id> <name>                       starts an icon: its resource number and file name
//     fill #RRGGBB[AA] x,y x,y x,y ...     a polygon (non-zero winding)
//     rect #RRGGBB[AA] x0 y0 x1 y1         a rectangle
//     ellipse #RRGGBB[AA] cx cy rx ry      an ellipse
//     line #RRGGBB[AA] width x,y x,y ...   a line through the points, with square ends
//   end
//
// Shapes are painted in order, each over what is there. OUTPUT_FOLDER receives <name>.ico for
// each icon and icons.rc naming them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "norv/host_temporary_file.h"

namespace {

namespace fs = std::filesystem;

constexpr double kUnits = 32.0;
constexpr int kSizes[] = {16, 32, 48};
constexpr int kSamples = 4;  // per pixel side

struct Point {
  double x, y;
};

struct Colour {
  double r, g, b, a;  // 0..1
};

struct Shape {
  Colour colour;
  std::vector<std::vector<Point>> polygons;  // filled together, non-zero winding
};

struct Icon {
  unsigned id = 0;
  std::string name;
  std::vector<Shape> shapes;
};

[[noreturn]] void fail(const std::string& where, const std::string& message) {
  throw std::runtime_error(where + ": " + message);
}

double number(const std::string& text, const std::string& where) {
  try {
    std::size_t used = 0;
    double value = std::stod(text, &used);
    if (used != text.size() || !std::isfinite(value)) throw std::invalid_argument("");
    return value;
  } catch (const std::exception&) {
    fail(where, "\"" + text + "\" is not a number");
  }
}

Point point(const std::string& text, const std::string& where) {
  auto comma = text.find(',');
  if (comma == std::string::npos) fail(where, "\"" + text + "\" is not a point x,y");
  return Point{number(text.substr(0, comma), where), number(text.substr(comma + 1), where)};
}

Colour colour(const std::string& text, const std::string& where) {
  if (text.size() != 7 && text.size() != 9) fail(where, "\"" + text + "\" is not a colour #RRGGBB or #RRGGBBAA");
  if (text[0] != '#') fail(where, "\"" + text + "\" is not a colour #RRGGBB or #RRGGBBAA");
  auto channel = [&](std::size_t at) {
    std::string hex = text.substr(at, 2);
    if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) fail(where, "bad colour " + text);
    return double(std::stoul(hex, nullptr, 16)) / 255.0;
  };
  return Colour{channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0};
}

std::vector<Point> ellipse(double cx, double cy, double rx, double ry) {
  std::vector<Point> points;
  constexpr int kSteps = 96;
  for (int i = 0; i < kSteps; ++i) {
    double angle = 2 * std::numbers::pi * i / kSteps;
    points.push_back(Point{cx + rx * std::cos(angle), cy + ry * std::sin(angle)});
  }
  return points;
}

// A segment as a rectangle of the line's width, reaching half a width past both ends.
std::vector<Point> segment(Point a, Point b, double width) {
  double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
  if (length == 0) return {{a.x - width / 2, a.y - width / 2}, {a.x + width / 2, a.y - width / 2},
                           {a.x + width / 2, a.y + width / 2}, {a.x - width / 2, a.y + width / 2}};
  double ux = dx / length * width / 2, uy = dy / length * width / 2;
  return {{a.x - ux - uy, a.y - uy + ux}, {b.x + ux - uy, b.y + uy + ux}, {b.x + ux + uy, b.y + uy - ux},
          {a.x - ux + uy, a.y - uy - ux}};
}

std::vector<Icon> read_icons(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::vector<Icon> icons;
  Icon* current = nullptr;
  std::string line;
  for (int number_of_line = 1; std::getline(in, line); ++number_of_line) {
    std::string where = file.filename().string() + ":" + std::to_string(number_of_line);
    // A comment is a '#' standing alone as a word (colours are '#' followed by digits).
    for (std::size_t i = 0; i < line.size(); ++i) {
      bool word_start = i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t';
      bool word_end = i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t';
      if (line[i] == '#' && word_start && word_end) {
        line.erase(i);
        break;
      }
    }
    std::istringstream words(line);
    std::vector<std::string> t;
    for (std::string w; words >> w;) t.push_back(w);
    if (t.empty()) continue;
    if (t[0] == "icon") {
      if (current) fail(where, "an icon has no \"end\"");
      if (t.size() != 3) fail(where, "icon <id> <name>");
      icons.push_back(Icon{unsigned(number(t[1], where)), t[2], {}});
      current = &icons.back();
      continue;
    }
    if (!current) fail(where, "\"" + t[0] + "\" outside an icon");
    if (t[0] == "end") {
      if (current->shapes.empty()) fail(where, "an icon needs shapes");
      current = nullptr;
      continue;
    }
    if (t.size() < 2) fail(where, "\"" + t[0] + "\" needs a colour");
    Shape shape{colour(t[1], where), {}};
    if (t[0] == "fill") {
      std::vector<Point> points;
      for (std::size_t i = 2; i < t.size(); ++i) points.push_back(point(t[i], where));
      if (points.size() < 3) fail(where, "a polygon needs three points");
      shape.polygons.push_back(std::move(points));
    } else if (t[0] == "rect" && t.size() == 6) {
      double x0 = number(t[2], where), y0 = number(t[3], where), x1 = number(t[4], where), y1 = number(t[5], where);
      shape.polygons.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    } else if (t[0] == "ellipse" && t.size() == 6) {
      shape.polygons.push_back(
          ellipse(number(t[2], where), number(t[3], where), number(t[4], where), number(t[5], where)));
    } else if (t[0] == "line" && t.size() >= 5) {
      double width = number(t[2], where);
      for (std::size_t i = 3; i + 1 < t.size(); ++i)
        shape.polygons.push_back(segment(point(t[i], where), point(t[i + 1], where), width));
    } else {
      fail(where, "unknown shape \"" + t[0] + "\" or wrong number of values");
    }
    current->shapes.push_back(std::move(shape));
  }
  if (current) fail(file.filename().string(), "the last icon has no \"end\"");
  if (icons.empty()) fail(file.filename().string(), "no icons");
  return icons;
}

int winding(const std::vector<Point>& polygon, double x, double y) {
  int turns = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    double side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
    if (a.y <= y && b.y > y && side > 0) ++turns;
    if (a.y > y && b.y <= y && side < 0) --turns;
  }
  return turns;
}

// Premultiplied RGBA, rows top-down.
std::vector<Colour> draw(const Icon& icon, int size) {
  std::vector<Colour> pixels(std::size_t(size) * std::size_t(size), Colour{0, 0, 0, 0});
  double scale = kUnits / size;
  for (const Shape& shape : icon.shapes) {
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        int inside = 0;
        for (int sy = 0; sy < kSamples; ++sy) {
          for (int sx = 0; sx < kSamples; ++sx) {
            double ux = (x + (sx + 0.5) / kSamples) * scale, uy = (y + (sy + 0.5) / kSamples) * scale;
            int turns = 0;
            for (const auto& polygon : shape.polygons) turns += winding(polygon, ux, uy);
            inside += turns != 0;
          }
        }
        if (inside == 0) continue;
        double a = shape.colour.a * inside / (kSamples * kSamples);
        Colour& p = pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)];
        p = Colour{shape.colour.r * a + p.r * (1 - a), shape.colour.g * a + p.g * (1 - a),
                   shape.colour.b * a + p.b * (1 - a), a + p.a * (1 - a)};
      }
    }
  }
  return pixels;
}

void put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, unsigned v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// One image: the header, the colour rows (BGRA, bottom-up) and the mask rows (set where the
// picture is less than half covering).
std::vector<std::uint8_t> image_bytes(const std::vector<Colour>& pixels, int size) {
  std::vector<std::uint8_t> out;
  int mask_stride = (size + 31) / 32 * 4;
  put32(out, 40);
  put32(out, unsigned(size));
  put32(out, unsigned(size * 2));
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);
  put32(out, unsigned(size * size * 4 + mask_stride * size));
  for (int i = 0; i < 4; ++i) put32(out, 0);
  auto byte = [](double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const Colour& p = pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)];
      double a = p.a;
      out.push_back(a > 0 ? byte(p.b / a) : 0);
      out.push_back(a > 0 ? byte(p.g / a) : 0);
      out.push_back(a > 0 ? byte(p.r / a) : 0);
      out.push_back(byte(a));
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(std::size_t(mask_stride), 0);
    for (int x = 0; x < size; ++x)
      if (pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)].a < 0.5) row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<std::uint8_t> ico_file(const Icon& icon) {
  std::vector<std::vector<std::uint8_t>> images;
  for (int size : kSizes) images.push_back(image_bytes(draw(icon, size), size));
  std::vector<std::uint8_t> out;
  put16(out, 0);
  put16(out, 1);
  put16(out, unsigned(images.size()));
  unsigned offset = unsigned(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    out.push_back(std::uint8_t(kSizes[i]));
    out.push_back(std::uint8_t(kSizes[i]));
    out.push_back(0);
    out.push_back(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, unsigned(images[i].size()));
    put32(out, offset);
    offset += unsigned(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

// Written beside the target and renamed over it, so a reader never sees half a file.
void write_file(const fs::path& path, const std::string& bytes) {
  norv::HostTemporaryFile temporary(path);
  if (temporary.path().empty()) throw std::runtime_error("cannot write beside " + path.string());
  {
    std::ofstream out(temporary.path(), std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
  }
  if (!temporary.replace(path)) throw std::runtime_error("cannot replace " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: norv_iconmake ICONS.txt OUTPUT_FOLDER\n";
    return 2;
  }
  try {
    std::vector<Icon> icons = read_icons(argv[1]);
    fs::path folder = argv[2];
    fs::create_directories(folder);
    std::string rc = "# Generated by norv_iconmake from " + fs::path(argv[1]).filename().string() + "; do not edit.\n";
    for (const Icon& icon : icons) {
      std::vector<std::uint8_t> bytes = ico_file(icon);
      write_file(folder / (icon.name + ".ico"), std::string(bytes.begin(), bytes.end()));
      rc += "icon " + std::to_string(icon.id) + " \"" + icon.name + ".ico\"\n";
    }
    write_file(folder / "icons.rc", rc);
  } catch (const std::exception& error) {
    std::cerr << "norv_iconmake: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
