/*
 * Builds effect images from working specs that EffectWriter lays out. OneFrame and Blits cut a
 * spec down to a single record, so a case shows just the codes and numbers that matter to it. The
 * good list hands out specs for the caller to write, the hostile list functions that return
 * finished images. Damage is either a wrong value in the spec or bytes changed after writing,
 * mostly at offsets noted in the image.
 */
#pragma once
// The effect images the engine's tests load: good ones of every record form, and hostile ones,
// each a good image with one thing broken, that the loader must refuse with the format error.
// The effect driver's tests run the same images through the driver.

#include <functional>
#include <utility>
#include <vector>

#include "support/effect_writer.h"

namespace vireo::test {

// One frame holding one record.
inline EffectSpec OneFrame(RecordSpec record, std::uint16_t sourceTableFlag = 1) {
  EffectSpec spec = TwoSourceSpec(1);
  spec.sourceTableFlag = sourceTableFlag;
  // The low byte of a blit code 0x01nn picks an entry here: 0 is a colour, 1 an aux reference, and
  // 2 has 0x69 on top, the kind 105 that names no source.
  spec.colourEntries = {{0, 0x00FF0000}, {1, 0x05000000}, {2, 0x69000000}};
  spec.frames[0].records.push_back(std::move(record));
  return spec;
}

inline BlitListSpec Blits(std::vector<BlitSpec> entries) { return {std::nullopt, std::move(entries)}; }
// Code 0x08 still fits at column 639, where the good list uses it; 0x1C started at column 635 runs
// off the row.
inline std::vector<std::uint8_t> Paint(std::uint8_t code) { return {0x01, code, 0x02, 0x00}; }

struct NamedEffect {
  const char* what;
  EffectSpec spec;
};

// The four-frame wipe has its column at 0, 213, 426 and 640, so B's rectangle is empty in the
// first frame and A's in the last: zero width is valid input.
inline std::vector<NamedEffect> GoodEffects() {
  return {
      {"wipe by blits", WipeByBlits(4, 1)},
      {"dissolve by spans", DissolveBySpans(3)},
      {"push by spans", PushBySpans(3)},
      {"a colour, then the previous entry again", OneFrame(Blits({{0x0100, {0, 0, 640, 480}}, {0x0400, {}}}))},
      {"span jobs with the previous-job form",
       OneFrame(SpanJobList{{0x0001, {639, 479}, Paint(0x08)}, {0x0005, {}, Paint(0x08)}})},
      {"old alpha data, skipped", OneFrame(RawRecord{0x1B, 0xA0, 2, 0, 0, 0, 0xAA, 0xBB})},
      {"an unknown record, skipped", OneFrame(RawRecord{0x77, 0x00, 5, 0})},
  };
}

struct HostileEffect {
  const char* what;
  std::function<EffectImage()> make;
};

inline EffectImage Written(const EffectSpec& spec) { return EffectWriter::Write(spec); }
inline EffectImage Patched(const EffectSpec& spec, const std::function<void(EffectImage&)>& damage) {
  EffectImage image = EffectWriter::Write(spec);
  damage(image);
  return image;
}

// Right and bottom edges are exclusive: 640 and 480 occur in the good list, so 641 and 481 are the
// nearest bad values. The moved rectangle is 100 wide and lands at column 600, so it would end at
// 700.
inline std::vector<HostileEffect> HostileEffects() {
  return {
      {"frame offset outside the image",
       [] { return Patched(WipeByBlits(2, 0), [](EffectImage& i) { i.Patch32(i.frameTableOffset + 4, 0x7FFFFFF0); }); }},
      {"frame item longer than the image",
       [] { return Patched(WipeByBlits(2, 0), [](EffectImage& i) { i.Patch32(i.frameOffsets[1] + 2, 0xFFFFFFFF); }); }},
      {"frames without a table",
       [] {
         EffectSpec spec = WipeByBlits(2, 0);
         // The frame count item still says 2.
         spec.writeFrameTable = false;
         return Written(spec);
       }},
      {"frame count above the table",
       [] {
         EffectSpec spec = WipeByBlits(2, 0);
         // Two frames are laid out, so the third has no table entry.
         spec.frameCountItem = 3;
         return Written(spec);
       }},
      {"rectangle with right before left", [] { return Written(OneFrame(Blits({{0x0301, {10, 0, 5, 480}}}))); }},
      {"rectangle past the right edge", [] { return Written(OneFrame(Blits({{0x0301, {0, 0, 641, 480}}}))); }},
      {"rectangle below the screen", [] { return Written(OneFrame(Blits({{0x0100, {0, 0, 10, 481}}}))); }},
      {"moved rectangle landing off screen",
       [] { return Written(OneFrame(Blits({{0x0200, {0, 0, 100, 100, 600, 0}}}))); }},
      {"previous-entry form first in its list", [] { return Written(OneFrame(Blits({{0x0700, {}}}))); }},
      {"blit list without its end", [] {
         return Patched(OneFrame(Blits({{0x0301, {0, 0, 1, 1}}})), [](EffectImage& i) {
           // The entry list's terminating zero becomes the header of one more, cut-off entry.
           const std::size_t end = i.frameOffsets[0] + 6 + 6 + 6 + 6 + 10;
           i.Patch16(end, 0x0301);
         });
       }},
      {"span run past the end of the row", [] { return Written(OneFrame(SpanJobList{{0x0001, {635, 0}, Paint(0x1C)}})); }},
      {"span below the last row",
       [] { return Written(OneFrame(SpanJobList{{0x0001, {0, 479}, {0x01, 0x08, 0x00, 0x08, 0x02, 0x00}}})); }},
      {"span start off screen", [] { return Written(OneFrame(SpanJobList{{0x0001, {700, 0}, Paint(0x08)}})); }},
      {"copy reading past its source",
       [] { return Written(OneFrame(SpanJobList{{0x0102, {600, 0, 0, 0}, {0x01, 0x04, 0x00, 0x02}}})); }},
      {"span program without its end code",
       [] { return Written(OneFrame(SpanJobList{{0x0001, {0, 0}, {0x01, 0x08, 0x05, 0x08}}})); }},
      {"previous-job form first in its record", [] { return Written(OneFrame(SpanJobList{{0x0009, {}, Paint(0x08)}})); }},
      {"source-table index 15", [] { return Written(OneFrame(SpanJobList{{0x0F03, {0, 0}, Paint(0x08)}})); }},
      {"source-table index 200", [] { return Written(OneFrame(SpanJobList{{0xC802, {0, 0, 0, 0}, Paint(0x08)}})); }},
      {"colour kind 105 names no source", [] { return Written(OneFrame(Blits({{0x0102, {0, 0, 1, 1}}}))); }},
      {"aux reference in an effect without a source table",
       [] { return Written(OneFrame(Blits({{0x0101, {0, 0, 1, 1}}}), 0)); }},
      {"aux numbered past the aux count",
       [] {
         EffectSpec spec = OneFrame(Blits({{0x0101, {0, 0, 1, 1}}}));
         // This replaces all three entries from OneFrame, so the blit's 0x0101 now reaches
         // 0x06000000 instead of 0x05000000.
         spec.colourEntries = {{1, 0x06000000}};  // only aux 1 is used: the count is 1, aux 1 has no slot
         return Written(spec);
       }},
      {"header without its end",
       [] {
         EffectImage image = Written(WipeByBlits(2, 0));
         // Only the bytes shrink; the offsets noted in the image still describe the uncut layout.
         image.bytes.resize(30);
         return image;
       }},
      {"header item longer than the image",
       [] { return Patched(WipeByBlits(2, 0), [](EffectImage& i) { i.Patch32(i.frameTableOffset - 4, 0xFFFFFFFC); }); }},
  };
}

}  // namespace vireo::test
