// Hostile effect images: each is a good image with one thing broken, and each is refused at load
// with the format error, so that nothing of it reaches the painter.
#include <gtest/gtest.h>

#include <functional>

#include "effects/video_fx.h"
#include "support/effect_writer.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

using test::BlitListSpec;
using test::EffectImage;
using test::EffectSpec;
using test::EffectWriter;
using test::SpanJobList;

EffectEnvironment Environment() {
  EffectEnvironment env;
  env.mode = EmptyModeResult();
  env.mode.depth = 16;
  env.mode.modeBits = 16;
  env.mode.measuredRefresh = 60;
  env.audioBufferSeconds = 10;
  return env;
}

HRESULT Load(EffectImage& image) {
  std::unique_ptr<CVideoFX> effect;
  return CVideoFX::CreateFromMemory(Environment(), image.bytes.data(), std::uint32_t(image.bytes.size()), effect);
}

// One frame holding one record.
EffectSpec OneFrame(test::RecordSpec record, std::uint16_t sourceTableFlag = 1) {
  EffectSpec spec = test::TwoSourceSpec(1);
  spec.sourceTableFlag = sourceTableFlag;
  spec.colourEntries = {{0, 0x00FF0000}, {1, 0x05000000}, {2, 0x69000000}};
  spec.frames[0].records.push_back(std::move(record));
  return spec;
}

BlitListSpec Blits(std::vector<test::BlitSpec> entries) { return {std::nullopt, std::move(entries)}; }
std::vector<std::uint8_t> Paint(std::uint8_t code) { return {0x01, code, 0x02, 0x00}; }

TEST(EffectValidator, GoodImagesLoad) {
  const EffectSpec good[] = {
      test::WipeByBlits(4, 1),
      test::DissolveBySpans(3),
      test::PushBySpans(3),
      OneFrame(Blits({{0x0100, {0, 0, 640, 480}}, {0x0400, {}}})),  // a colour, then the previous entry again
      OneFrame(SpanJobList{{0x0001, {639, 479}, Paint(0x08)}, {0x0005, {}, Paint(0x08)}}),
      OneFrame(test::RawRecord{0x1B, 0xA0, 2, 0, 0, 0, 0xAA, 0xBB}),  // old alpha data is skipped
      OneFrame(test::RawRecord{0x77, 0x00, 5, 0}),                    // an unknown record is skipped
  };
  for (const EffectSpec& spec : good) {
    EffectImage image = EffectWriter::Write(spec);
    EXPECT_EQ(Load(image), 0);
  }
}

TEST(EffectValidator, HostileImagesAreRefusedAtLoad) {
  struct Case {
    const char* what;
    std::function<EffectImage()> make;
  };
  auto write = [](EffectSpec spec) { return EffectWriter::Write(spec); };
  auto patched = [](EffectSpec spec, std::function<void(EffectImage&)> damage) {
    EffectImage image = EffectWriter::Write(spec);
    damage(image);
    return image;
  };
  const Case cases[] = {
      {"frame offset outside the image",
       [&] { return patched(test::WipeByBlits(2, 0), [](EffectImage& i) { i.Patch32(i.frameTableOffset + 4, 0x7FFFFFF0); }); }},
      {"frame item longer than the image",
       [&] { return patched(test::WipeByBlits(2, 0), [](EffectImage& i) { i.Patch32(i.frameOffsets[1] + 2, 0xFFFFFFFF); }); }},
      {"frames without a table",
       [&] {
         EffectSpec spec = test::WipeByBlits(2, 0);
         spec.writeFrameTable = false;
         return write(spec);
       }},
      {"frame count above the table",
       [&] {
         EffectSpec spec = test::WipeByBlits(2, 0);
         spec.frameCountItem = 3;
         return write(spec);
       }},
      {"rectangle with right before left", [&] { return write(OneFrame(Blits({{0x0301, {10, 0, 5, 480}}}))); }},
      {"rectangle past the right edge", [&] { return write(OneFrame(Blits({{0x0301, {0, 0, 641, 480}}}))); }},
      {"rectangle below the screen", [&] { return write(OneFrame(Blits({{0x0100, {0, 0, 10, 481}}}))); }},
      {"moved rectangle landing off screen",
       [&] { return write(OneFrame(Blits({{0x0200, {0, 0, 100, 100, 600, 0}}}))); }},
      {"previous-entry form first in its list", [&] { return write(OneFrame(Blits({{0x0700, {}}}))); }},
      {"blit list without its end", [&] {
         return patched(OneFrame(Blits({{0x0301, {0, 0, 1, 1}}})), [](EffectImage& i) {
           // The entry list's terminating zero becomes the header of one more, cut-off entry.
           const std::size_t end = i.frameOffsets[0] + 6 + 6 + 6 + 6 + 10;
           i.Patch16(end, 0x0301);
         });
       }},
      {"span run past the end of the row", [&] { return write(OneFrame(SpanJobList{{0x0001, {635, 0}, Paint(0x1C)}})); }},
      {"span below the last row",
       [&] { return write(OneFrame(SpanJobList{{0x0001, {0, 479}, {0x01, 0x08, 0x00, 0x08, 0x02, 0x00}}})); }},
      {"span start off screen", [&] { return write(OneFrame(SpanJobList{{0x0001, {700, 0}, Paint(0x08)}})); }},
      {"copy reading past its source",
       [&] { return write(OneFrame(SpanJobList{{0x0102, {600, 0, 0, 0}, {0x01, 0x04, 0x00, 0x02}}})); }},
      {"span program without its end code",
       [&] { return write(OneFrame(SpanJobList{{0x0001, {0, 0}, {0x01, 0x08, 0x05, 0x08}}})); }},
      {"previous-job form first in its record", [&] { return write(OneFrame(SpanJobList{{0x0009, {}, Paint(0x08)}})); }},
      {"source-table index 15", [&] { return write(OneFrame(SpanJobList{{0x0F03, {0, 0}, Paint(0x08)}})); }},
      {"source-table index 200", [&] { return write(OneFrame(SpanJobList{{0xC802, {0, 0, 0, 0}, Paint(0x08)}})); }},
      {"colour kind 105 names no source", [&] { return write(OneFrame(Blits({{0x0102, {0, 0, 1, 1}}}))); }},
      {"aux reference in an effect without a source table",
       [&] { return write(OneFrame(Blits({{0x0101, {0, 0, 1, 1}}}), 0)); }},
      {"aux numbered past the aux count",
       [&] {
         EffectSpec spec = OneFrame(Blits({{0x0101, {0, 0, 1, 1}}}));
         spec.colourEntries = {{1, 0x06000000}};  // only aux 1 is used: the count is 1, aux 1 has no slot
         return write(spec);
       }},
      {"header without its end",
       [&] {
         EffectImage image = write(test::WipeByBlits(2, 0));
         image.bytes.resize(30);
         return image;
       }},
      {"header item longer than the image",
       [&] { return patched(test::WipeByBlits(2, 0), [](EffectImage& i) { i.Patch32(i.frameTableOffset - 4, 0xFFFFFFFC); }); }},
  };
  for (const Case& c : cases) {
    EffectImage image = c.make();
    EXPECT_EQ(Load(image), VIREO_E_FILE_FORMAT) << c.what;
  }
}

}  // namespace
}  // namespace vireo
