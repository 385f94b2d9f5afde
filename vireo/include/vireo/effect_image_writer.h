/*
 * Turns an EffectSpec into one flat little-endian byte image: header items, a zeroed frame table,
 * the end item, then the frames, whose start offsets are patched back into the table. Nested
 * records are built in temporary vectors first, because each stores its length ahead of its value.
 * The result also carries the table and frame positions, so a caller can find fields and overwrite
 * them with the patch methods. Counts, headers and operands are written as given, without checks.
 */
#pragma once
// Lays out effect images from a description of their header items and frames: the one writer
// of the format, used by the effect compiler and by the engine's tests.

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "vireo/effect_format.h"
#include "vireo/span_program_writer.h"

namespace vireo::fx {

// No operand count is stored, so the operands must match the form that the header selects.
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
  // Independent of frames.size(), which alone sizes the frame table; the two may differ.
  std::optional<std::uint16_t> frameCountItem;  // absent: no item 7 (0 frames)
  std::optional<std::uint16_t> sourceTableFlag;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sourceEntries;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> colourEntries;
  std::vector<FrameSpec> frames;
  // When false, frameTableOffset stays 0, but the frames are still written and their offsets
  // recorded.
  bool writeFrameTable = true;
  bool unknownItem = false;
};

struct EffectImage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t frameTableOffset = 0;  // of the first offset
  std::vector<std::uint32_t> frameOffsets;
  void Patch16(std::size_t at, std::uint16_t v) {
    bytes.at(at) = std::uint8_t(v);
    bytes.at(at + 1) = std::uint8_t(v >> 8);
  }
  // Overwrites in place, so recorded offsets stay valid; at() throws std::out_of_range past the
  // end.
  void Patch32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = std::uint8_t(v >> (8 * i));
  }
};

class EffectWriter {
 public:
  static EffectImage Write(const EffectSpec& spec) {
    EffectImage image;
    auto& out = image.bytes;
    // The format's id, then room for the header's fixed fields.
    out.assign(22, 0);
    static_assert(sizeof kFormatId == 16);
    std::memcpy(out.data(), &kFormatId, sizeof kFormatId);
    Item32(out, 0x8002, 0x4E462F58);
    Item32(out, 0x8003, 0x57495045);
    Item16(out, 0x0005, 640);
    Item16(out, 0x0006, 480);
    if (spec.frameCountItem) Item16(out, 0x0007, *spec.frameCountItem);
    if (spec.sourceTableFlag) Item16(out, 0x0024, *spec.sourceTableFlag);
    if (spec.unknownItem) {  // an item the player does not know, skipped by its size
      Put16(out, 0x2031);
      Put16(out, 2);
      out.insert(out.end(), {1, 2});
    }
    for (auto [index, value] : spec.sourceEntries) Pair(out, 0x4009, index, value);
    for (auto [index, value] : spec.colourEntries) Pair(out, 0x400A, index, value);
    std::size_t table = 0;
    if (spec.writeFrameTable) {
      Put16(out, 0xA008);
      Put32(out, std::uint32_t(4 * spec.frames.size()));
      // Taken after the tag and length, so it marks the first entry. With one frame and no
      // optional items the table starts at 48 and the frame at 56. An index is kept because later
      // growth may move the vector's storage.
      table = out.size();
      image.frameTableOffset = std::uint32_t(table);
      out.resize(out.size() + 4 * spec.frames.size(), 0);
    }
    // The end tag and its two value bytes: class 0x0000 items are four bytes long.
    Put16(out, 0);
    Put16(out, 0);
    for (std::size_t f = 0; f < spec.frames.size(); ++f) {
      // Read before the frame's tag is written, so the offset, counted from the image start,
      // points at the tag itself.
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
  // Ten bytes without a length word, the fixed size MeasureItem gives class 0x4000.
  static void Pair(std::vector<std::uint8_t>& out, std::uint16_t tag, std::uint32_t a, std::uint32_t b) {
    Put16(out, tag);
    Put32(out, a);
    Put32(out, b);
  }
  // A class 0xA000 item: tag, length, value (padded to even).
  static void Wrap(std::vector<std::uint8_t>& out, std::uint16_t tag, std::vector<std::uint8_t> value) {
    // Padding comes before the length is stored, so the length includes it. MeasureItem rounds the
    // total down: three value bytes stored as length 3 would measure 8 instead of 9, while padded
    // to 4 they measure 10.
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
      // A zero word stands where the next entry's header would, so no entry may have header 0.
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
      // Copied without padding, so an odd-sized raw record shifts whatever follows it to an odd
      // offset.
      out.insert(out.end(), raw.begin(), raw.end());
    }
  }
};

}  // namespace vireo::fx
