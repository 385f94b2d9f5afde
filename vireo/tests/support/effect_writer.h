#pragma once
// An effect writer for tests: lays out effect images from a description of their header items
// and frames, and makes the usual transitions (wipes by blit lists, dissolves and pushes by span
// jobs) between source A (role 1 of the source table) and source B (role 2).

#include <cstdint>
#include <cstring>
#include <optional>
#include <variant>
#include <vector>

#include "support/span_encoder.h"
#include "win/guid.h"

namespace vireo::test {

struct BlitSpec {
  std::uint16_t header;
  std::vector<std::uint16_t> operands;
};
struct BlitListSpec {
  std::optional<std::uint32_t> hardwareCount;
  std::vector<BlitSpec> entries;
};
struct SpanJobSpec {
  std::uint16_t header;
  std::vector<std::uint16_t> operands;
  std::vector<std::uint8_t> program;  // written as given (the encoder pads to even)
};
using SpanJobList = std::vector<SpanJobSpec>;
using RawRecord = std::vector<std::uint8_t>;  // a whole record, tag first
using RecordSpec = std::variant<BlitListSpec, SpanJobList, RawRecord>;
struct FrameSpec {
  std::vector<RecordSpec> records;
};

struct EffectSpec {
  std::optional<std::uint16_t> frameCountItem;  // absent: no item 7 (0 frames)
  std::optional<std::uint16_t> sourceTableFlag;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sourceEntries;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> colourEntries;
  std::vector<FrameSpec> frames;
  bool writeFrameTable = true;
};

struct EffectImage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t frameTableOffset = 0;  // of the first offset
  std::vector<std::uint32_t> frameOffsets;
  void Patch16(std::size_t at, std::uint16_t v) {
    bytes.at(at) = std::uint8_t(v);
    bytes.at(at + 1) = std::uint8_t(v >> 8);
  }
  void Patch32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = std::uint8_t(v >> (8 * i));
  }
};

class EffectWriter {
 public:
  static constexpr GUID kFormatId{0x07DFC903, 0x12ED, 0x11D0, {0xBE, 0xC4, 0x00, 0x40, 0x33, 0x22, 0x6F, 0x1D}};

  static EffectImage Write(const EffectSpec& spec) {
    EffectImage image;
    auto& out = image.bytes;
    out.resize(16);
    std::memcpy(out.data(), &kFormatId, 16);
    out.resize(22, 0);
    Item32(out, 0x8002, 0x4E462F58);
    Item32(out, 0x8003, 0x57495045);
    Item16(out, 0x0005, 640);
    Item16(out, 0x0006, 480);
    if (spec.frameCountItem) Item16(out, 0x0007, *spec.frameCountItem);
    if (spec.sourceTableFlag) Item16(out, 0x0024, *spec.sourceTableFlag);
    Put16(out, 0x2031);  // an item the player does not know, skipped by its size
    Put16(out, 2);
    out.insert(out.end(), {1, 2});
    for (auto [index, value] : spec.sourceEntries) Pair(out, 0x4009, index, value);
    for (auto [index, value] : spec.colourEntries) Pair(out, 0x400A, index, value);
    std::size_t table = 0;
    if (spec.writeFrameTable) {
      Put16(out, 0xA008);
      Put32(out, std::uint32_t(4 * spec.frames.size()));
      table = out.size();
      image.frameTableOffset = std::uint32_t(table);
      out.resize(out.size() + 4 * spec.frames.size(), 0);
    }
    Put16(out, 0);
    Put16(out, 0);
    for (std::size_t f = 0; f < spec.frames.size(); ++f) {
      const std::uint32_t offset = std::uint32_t(out.size());
      image.frameOffsets.push_back(offset);
      if (spec.writeFrameTable) image.Patch32(table + 4 * f, offset);
      std::vector<std::uint8_t> content;
      for (const RecordSpec& record : spec.frames[f].records) WriteRecord(content, record);
      Put16(content, 0);
      Put16(out, 0xA014);
      Put32(out, std::uint32_t(content.size()));
      out.insert(out.end(), content.begin(), content.end());
    }
    return image;
  }

  static void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
  }
  static void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  }

 private:
  static void Item16(std::vector<std::uint8_t>& out, std::uint16_t tag, std::uint16_t v) {
    Put16(out, tag);
    Put16(out, v);
  }
  static void Item32(std::vector<std::uint8_t>& out, std::uint16_t tag, std::uint32_t v) {
    Put16(out, tag);
    Put32(out, v);
  }
  static void Pair(std::vector<std::uint8_t>& out, std::uint16_t tag, std::uint32_t a, std::uint32_t b) {
    Put16(out, tag);
    Put32(out, a);
    Put32(out, b);
  }
  // A class 0xA000 item: tag, length, value (padded to even).
  static void Wrap(std::vector<std::uint8_t>& out, std::uint16_t tag, std::vector<std::uint8_t> value) {
    if (value.size() % 2) value.push_back(0);
    Put16(out, tag);
    Put32(out, std::uint32_t(value.size()));
    out.insert(out.end(), value.begin(), value.end());
  }

  static void WriteRecord(std::vector<std::uint8_t>& out, const RecordSpec& record) {
    if (const auto* blits = std::get_if<BlitListSpec>(&record)) {
      std::vector<std::uint8_t> list;
      Item32(list, 0x8016, 0);
      if (blits->hardwareCount) Item32(list, 0x8017, *blits->hardwareCount);
      std::vector<std::uint8_t> entries;
      for (const BlitSpec& e : blits->entries) {
        Put16(entries, e.header);
        for (std::uint16_t v : e.operands) Put16(entries, v);
      }
      Put16(entries, 0);
      Wrap(list, 0xA018, entries);
      Put16(list, 0);
      Wrap(out, 0xA015, list);
    } else if (const auto* jobs = std::get_if<SpanJobList>(&record)) {
      std::vector<std::uint8_t> list;
      for (const SpanJobSpec& job : *jobs) {
        Put16(list, job.header);
        for (std::uint16_t v : job.operands) Put16(list, v);
        list.insert(list.end(), job.program.begin(), job.program.end());
      }
      Put16(list, 0);
      Wrap(out, 0xA019, list);
    } else {
      const auto& raw = std::get<RawRecord>(record);
      out.insert(out.end(), raw.begin(), raw.end());
    }
  }
};

// Source-table entries 0 = source A and 1 = source B, as the transitions below use them.
inline EffectSpec TwoSourceSpec(std::size_t frames) {
  EffectSpec spec;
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
