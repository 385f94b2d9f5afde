#pragma once
// The usual transitions for tests (wipes by blit lists, dissolves and pushes by span jobs)
// between source A (role 1 of the source table) and source B (role 2), laid out by the
// engine's effect writer.

#include <cstdint>
#include <vector>

#include "vireo/effect_image_writer.h"

namespace vireo::test {

using fx::BlitListSpec;
using fx::BlitSpec;
using fx::EffectImage;
using fx::EffectSpec;
using fx::EffectWriter;
using fx::FrameSpec;
using fx::RawRecord;
using fx::RecordSpec;
using fx::SpanEncoder;
using fx::SpanJobList;
using fx::SpanJobSpec;
using fx::SpanRow;

// Source-table entries 0 = source A and 1 = source B, as the transitions below use them.
inline EffectSpec TwoSourceSpec(std::size_t frames) {
  EffectSpec spec;
  spec.unknownItem = true;
  spec.frameCountItem = std::uint16_t(frames);
  spec.sourceTableFlag = 1;
  spec.sourceEntries = {{0, 1}, {1, 2}};
  spec.frames.resize(frames);
  return spec;
}

// Column where a left-to-right wipe of `frames` frames stands at frame k: 0 at the first frame
// (all A), 640 at the last (all B).
inline int WipeColumn(std::size_t frames, std::size_t k) {
  return frames < 2 ? 640 : int(640 * k / (frames - 1));
}

// A wipe painted by blit lists: B left of the wipe's column, A right of it; the first
// `hardware` entries go to the display hardware.
inline EffectSpec WipeByBlits(std::size_t frames, std::uint32_t hardware) {
  EffectSpec spec = TwoSourceSpec(frames);
  for (std::size_t k = 0; k < frames; ++k) {
    const std::uint16_t column = std::uint16_t(WipeColumn(frames, k));
    BlitListSpec list;
    list.hardwareCount = hardware;
    list.entries.push_back({0x0301, {0, 0, column, 480}});          // B, in place
    list.entries.push_back({0x0200, {column, 0, 640, 480, column, 0}});  // A, moved to where it is
    spec.frames[k].records.push_back(list);
  }
  return spec;
}

// Whether pixel (x, y) shows B at frame k of an n-frame dissolve (all A first, all B last).
inline bool DissolvedToB(std::size_t frames, std::size_t k, int x, int y) {
  const std::uint32_t hash = (std::uint32_t(x) * 2654435761u) ^ (std::uint32_t(y) * 40503u);
  const std::uint32_t level = (hash >> 7) % 1000;
  return frames >= 2 && level < 1000 * k / (frames - 1);
}

// One span program over the whole screen painting the pixels where `paint(x, y)` holds.
template <class Paint>
std::vector<std::uint8_t> ScreenProgram(Paint paint) {
  std::vector<SpanRow> rows;
  for (int y = 0; y < 480; ++y) {
    SpanRow row;
    row.rowMove = y == 0 ? 0 : 1;
    row.paintFirst = paint(0, y);
    int x = 0;
    bool painting = row.paintFirst;
    while (x < 640) {
      int end = x;
      while (end < 640 && paint(end, y) == painting) ++end;
      row.runs.push_back(std::uint32_t(end - x));
      x = end;
      painting = !painting;
    }
    rows.push_back(row);
  }
  return SpanEncoder::Encode(rows, 0);
}

// A dissolve of many short runs by span jobs: one job copies its pixels from B, one from A.
inline EffectSpec DissolveBySpans(std::size_t frames) {
  EffectSpec spec = TwoSourceSpec(frames);
  for (std::size_t k = 0; k < frames; ++k) {
    SpanJobList jobs;
    jobs.push_back({0x0103, {0, 0}, ScreenProgram([&](int x, int y) { return DissolvedToB(frames, k, x, y); })});
    jobs.push_back({0x0003, {0, 0}, ScreenProgram([&](int x, int y) { return !DissolvedToB(frames, k, x, y); })});
    spec.frames[k].records.push_back(jobs);
  }
  return spec;
}

// A push by span jobs: B slides in from the right and pushes A out to the left.
inline EffectSpec PushBySpans(std::size_t frames) {
  EffectSpec spec = TwoSourceSpec(frames);
  for (std::size_t k = 0; k < frames; ++k) {
    const int shift = WipeColumn(frames, k);
    SpanJobList jobs;
    auto rows = [](int width) {
      std::vector<SpanRow> all;
      for (int y = 0; y < 480; ++y) all.push_back({y == 0 ? 0 : 1, true, {std::uint32_t(width)}});
      return SpanEncoder::Encode(all, 1);
    };
    if (shift > 0) jobs.push_back({0x0102, {0, 0, std::uint16_t(640 - shift), 0}, rows(shift)});
    if (shift < 640) jobs.push_back({0x0002, {std::uint16_t(shift), 0, 0, 0}, rows(640 - shift)});
    spec.frames[k].records.push_back(jobs);
  }
  return spec;
}

}  // namespace vireo::test
