/*
 * Each frame's pixel map is split by layer into horizontal runs, and identical neighbouring rows
 * are merged into rectangles. The number of rectangles against runs then decides, layer by layer,
 * whether the area is written as blit entries or as one span job. A map holds one layer index per
 * pixel, so areas of different layers never overlap and the blit list can precede the span jobs
 * whatever the layer order. Both forms name pictures by table entry, so the entry constants must
 * agree with the tables EncodeEffect fills.
 */
#include "frame_encoder.h"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>
#include <vector>

namespace fxmake {
namespace {

using vireo::fx::BlitListSpec;
using vireo::fx::EffectSpec;
using vireo::fx::SpanEncoder;
using vireo::fx::SpanJobList;
using vireo::fx::SpanRow;

// Source-table entries of the pictures; solid colours come from colour-table entry 0.
constexpr std::uint16_t kEntryA = 0, kEntryB = 1, kEntryAux0 = 2;
constexpr std::uint16_t kColourEntry = 0;

// Half-open: x1 is the first column after the run, so x1 - x0 is its length.
struct Run {
  int x0, x1;
  bool operator==(const Run&) const = default;
};
struct Rectangle {
  int left, top, right, bottom;
};

// A colour layer would get the aux entry here, so callers test for kColour first.
std::uint16_t TableEntry(Picture p) { return p == Picture::kA ? kEntryA : p == Picture::kB ? kEntryB : kEntryAux0; }

// The runs of one layer in every row.
std::vector<std::vector<Run>> RowRuns(const FrameMap& map, std::uint8_t layer) {
  std::vector<std::vector<Run>> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) {
    const std::uint8_t* row = &map.pixels[std::size_t(y) * kWidth];
    for (int x = 0; x < kWidth;) {
      if (row[x] != layer) {
        ++x;
        continue;
      }
      // The scan stops at the first pixel of another layer, so two runs in a row always have a gap
      // between them and AddSpanJob never writes a skip of zero.
      const int start = x;
      while (x < kWidth && row[x] == layer) ++x;
      rows[std::size_t(y)].push_back({start, x});
    }
  }
  return rows;
}

// Rows with the same runs as the row above extend its rectangles.
std::vector<Rectangle> Rectangles(const std::vector<std::vector<Run>>& rows) {
  std::vector<Rectangle> done;
  std::vector<Rectangle> open;
  // The extra pass at y == kHeight reads no row; it only moves the rectangles still open into
  // done.
  for (int y = 0; y <= kHeight; ++y) {
    const bool same = y > 0 && y < kHeight && rows[std::size_t(y)] == rows[std::size_t(y - 1)];
    if (same) {
      for (Rectangle& r : open) r.bottom = y + 1;
      continue;
    }
    // One changed run closes every open rectangle: columns 0-10 and 20-30 followed by 0-10 and
    // 20-31 give four rectangles, not three.
    done.insert(done.end(), open.begin(), open.end());
    open.clear();
    if (y < kHeight)
      for (const Run& run : rows[std::size_t(y)]) open.push_back({run.x0, y, run.x1, y + 1});
  }
  return done;
}

void AddBlits(BlitListSpec& list, const Layer& layer, const std::vector<Rectangle>& rects) {
  for (const Rectangle& r : rects) {
    const auto u = [](int v) { return std::uint16_t(v); };
    if (layer.picture == Picture::kColour) {
      list.entries.push_back({std::uint16_t(0x0100 | kColourEntry), {u(r.left), u(r.top), u(r.right), u(r.bottom)}});
    } else if (layer.dx == 0 && layer.dy == 0) {
      list.entries.push_back(
          {std::uint16_t(0x0300 | TableEntry(layer.picture)), {u(r.left), u(r.top), u(r.right), u(r.bottom)}});
    } else {
      // The source rectangle comes first, then the destination corner. With B at dx = -384, the
      // screen columns 0 to 256 are read from B's columns 384 to 640.
      list.entries.push_back({std::uint16_t(0x0200 | TableEntry(layer.picture)),
                              {u(r.left - layer.dx), u(r.top - layer.dy), u(r.right - layer.dx),
                               u(r.bottom - layer.dy), u(r.left), u(r.top)}});
    }
  }
}

// One span job over the layer's bounding box, starting at its top-left corner.
void AddSpanJob(SpanJobList& jobs, const Layer& layer, const std::vector<std::vector<Run>>& rows) {
  int top = kHeight, bottom = 0, left = kWidth;
  for (int y = 0; y < kHeight; ++y)
    if (!rows[std::size_t(y)].empty()) {
      top = std::min(top, y);
      bottom = y + 1;
      left = std::min(left, rows[std::size_t(y)].front().x0);
    }
  // A layer without runs leaves top at 480 and bottom at 0.
  if (top >= bottom) return;
  std::vector<SpanRow> program;
  for (int y = top; y < bottom; ++y) {
    SpanRow row;
    row.rowMove = y == top ? 0 : 1;
    // Lengths alternate between skip and paint, measured from the box's left edge. With left = 10,
    // runs 12-15 and 20-22 become 2, 3, 5, 2; a row starting at 10 sets paintFirst and drops the
    // leading skip. An empty row inside the box is still added, because each later row moves down
    // by just one.
    int x = left;
    for (const Run& run : rows[std::size_t(y)]) {
      if (run.x0 == left) row.paintFirst = true;
      else row.runs.push_back(std::uint32_t(run.x0 - x));
      row.runs.push_back(std::uint32_t(run.x1 - run.x0));
      x = run.x1;
    }
    program.push_back(std::move(row));
  }
  // The bytes are the other way round from a blit entry: an unshifted aux layer is 0x0203 here and
  // 0x0302 there.
  const auto u = [](int v) { return std::uint16_t(v); };
  if (layer.picture == Picture::kColour)
    jobs.push_back({std::uint16_t(1 | kColourEntry << 8), {u(left), u(top)}, SpanEncoder::Encode(program)});
  else if (layer.dx == 0 && layer.dy == 0)
    jobs.push_back({std::uint16_t(3 | TableEntry(layer.picture) << 8), {u(left), u(top)}, SpanEncoder::Encode(program)});
  else
    jobs.push_back({std::uint16_t(2 | TableEntry(layer.picture) << 8),
                    {u(left - layer.dx), u(top - layer.dy), u(left), u(top)},
                    SpanEncoder::Encode(program)});
}

}  // namespace

EffectSpec EncodeEffect(const Description& d, EncodeStats* stats) {
  EffectSpec spec;
  spec.frameCountItem = std::uint16_t(d.frames);
  spec.sourceTableFlag = 1;
  spec.sourceEntries = {{kEntryA, 1}, {kEntryB, 2}};
  if (d.through == Through::kAux) spec.sourceEntries.push_back({kEntryAux0, 5});
  spec.colourEntries = {{kColourEntry, d.colour}};
  for (int k = 0; k < d.frames; ++k) {
    const FrameMap map = MakeFrame(d, k);
    BlitListSpec blits;
    SpanJobList spans;
    for (std::size_t i = 0; i < map.layers.size(); ++i) {
      const auto rows = RowRuns(map, std::uint8_t(i));
      const auto rects = Rectangles(rows);
      // The run count equals the summed heights of the rectangles, so the second test below asks
      // for an average height of at least four rows. A shape whose 480 single-run rows all differ
      // gives 480 rectangles, and 1920 > 480 makes it a span job.
      std::size_t runs = 0;
      for (const auto& row : rows) runs += row.size();
      // Few rectangles, or rows that repeat: the display hardware moves them whole.
      if (rects.size() <= 16 || rects.size() * 4 <= runs) AddBlits(blits, map.layers[i], rects);
      else AddSpanJob(spans, map.layers[i], rows);
    }
    vireo::fx::FrameSpec frame;
    // An empty list gets no record. A frame with both kinds adds to both counters, which are not
    // reset here.
    if (!blits.entries.empty()) {
      blits.hardwareCount = std::uint32_t(blits.entries.size());
      frame.records.emplace_back(std::in_place_type<vireo::fx::BlitListSpec>, std::move(blits));
      if (stats) ++stats->blitFrames;
    }
    if (!spans.empty()) {
      frame.records.emplace_back(std::in_place_type<std::vector<vireo::fx::SpanJobSpec>>, std::move(spans));
      if (stats) ++stats->spanFrames;
    }
    spec.frames.push_back(std::move(frame));
  }
  return spec;
}

}  // namespace fxmake
