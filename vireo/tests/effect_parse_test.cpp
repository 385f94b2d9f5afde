// Loading effects: header items and their defaults, source analysis, colours at the play depth,
// timing, the effect information, and the three ways an effect is loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "base/engine_palette.h"
#include "effects/video_fx.h"
#include "norv/test_support.h"
#include "support/effect_writer.h"
#include "vireo/rjv_writer.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

using test::EffectImage;
using test::EffectSpec;
using test::EffectWriter;

// Depth 15 still gets modeBits 16, because only depth 8 has its own value there. The fields not
// set here keep what EmptyModeResult and the environment's own defaults give them.
EffectEnvironment Environment(int depth) {
  EffectEnvironment env;
  env.mode = EmptyModeResult();
  env.mode.depth = std::uint16_t(depth);
  env.mode.modeBits = depth == 8 ? 8 : 16;
  env.mode.flags = kModeFast;
  env.mode.measuredRefresh = 60;
  env.mode.cyclesPerField = 1e9 / 60;
  env.audioBufferSeconds = 10;
  env.minSkipFlipFields = 0;
  return env;
}

// The effect borrows the image's bytes instead of copying them, so the image must outlive the
// returned effect; taking a non-const reference keeps a temporary from being passed. The HRESULT
// is dropped unless the caller passes result, so the tests assert on the pointer first.
std::unique_ptr<CVideoFX> Load(EffectImage& image, int depth = 16, HRESULT* result = nullptr) {
  std::unique_ptr<CVideoFX> effect;
  HRESULT hr = CVideoFX::CreateFromMemory(Environment(depth), image.bytes.data(), std::uint32_t(image.bytes.size()),
                                          effect);
  if (result) *result = hr;
  return effect;
}

TEST(EffectParse, HeaderWithoutFrameCountHasNoFramesAndInfoIsSizePrefixed) {
  EffectSpec spec;
  EffectImage image = EffectWriter::Write(spec);
  auto effect = Load(image);
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->frameCount(), 0u);
  // Without the source-table item both pictures count as used and no aux.
  EXPECT_EQ(effect->sourceFlags(), kUsesA | kUsesB);

  // The caller states its room in size before the call, and GetInfo writes back how many bytes it
  // filled, here the whole 56.
  EffectInfo info{};
  info.size = sizeof info;
  ASSERT_EQ(effect->GetInfo(&info), 0);
  EXPECT_EQ(info.size, 56u);
  EXPECT_EQ(info.frameCount, 0u);
  EXPECT_EQ(info.usesA, 1u);
  EXPECT_EQ(info.usesB, 1u);
  EXPECT_EQ(info.noSourceTable, 1u);

  // An older or smaller caller offers only 24 bytes. The buffer is filled with 0xAB so that a
  // write past the offer shows at room[24], and the size written back must be 24, not 56.
  std::vector<std::uint8_t> room(56, 0xAB);
  std::uint32_t asked = 24;
  std::memcpy(room.data(), &asked, 4);
  ASSERT_EQ(effect->GetInfo(reinterpret_cast<EffectInfo*>(room.data())), 0);
  std::uint32_t copied = 0;
  std::memcpy(&copied, room.data(), 4);
  EXPECT_EQ(copied, 24u);
  EXPECT_EQ(room[24], 0xAB) << "nothing past the room offered";
}

// In each row sourceFlags is the union of the two table results, with 1 for A, 2 for B and 4 for
// an aux picture. The values 5 and 106 both name a particular aux, while 105 sets the aux flag but
// leaves the count at 0.
TEST(EffectParse, SourceAnalysisCountsPicturesAndAux) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sources;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> colours;
    std::uint32_t sourceFlags, sourceTableFlags, colourTableFlags;
    int aux;
  };
  const Case cases[] = {
      {"A and B by the source table", {{0, 1}, {1, 2}}, {}, 3, 3, 0, 0},
      {"values 3 and 4 count as A and B", {{0, 3}, {1, 4}}, {}, 3, 3, 0, 0},
      {"only B", {{1, 2}}, {}, 2, 2, 0, 0},
      {"aux 0 and 1 by the source table", {{0, 5}, {1, 6}, {2, 2}}, {}, 6, 6, 0, 2},
      {"aux by the second range", {{0, 106}}, {}, 4, 4, 0, 1},
      {"105 uses an aux but none in particular", {{0, 105}}, {}, 4, 4, 0, 0},
      {"colour kinds", {}, {{0, 0x01FF0000}, {1, 0x03000000}, {2, 0x04000000}, {3, 0x05000000}}, 0xF, 0, 0xF, 1},
      {"only the low byte of a source value counts", {{0, 0x101}}, {}, 1, 1, 0, 0},
      {"indexes outside the tables are ignored", {{15, 1}}, {{256, 0x03000000}}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EffectSpec spec;
    // With this flag set the fallback that counts both pictures as used is off. Without it the
    // last row could not expect 0 when its entries are ignored.
    spec.sourceTableFlag = 1;
    spec.sourceEntries = c.sources;
    spec.colourEntries = c.colours;
    EffectImage image = EffectWriter::Write(spec);
    auto effect = Load(image);
    ASSERT_TRUE(effect) << c.what;
    EffectInfo info{};
    info.size = sizeof info;
    effect->GetInfo(&info);
    EXPECT_EQ(effect->sourceFlags(), c.sourceFlags) << c.what;
    EXPECT_EQ(info.sourceTableFlags, c.sourceTableFlags) << c.what;
    EXPECT_EQ(info.colourTableFlags, c.colourTableFlags) << c.what;
    EXPECT_EQ(info.auxCount, c.aux) << c.what;
    EXPECT_EQ(info.noSourceTable, 0u) << c.what;
  }
}

TEST(EffectParse, ColoursConvertToThePlayDepth) {
  EffectSpec spec;
  spec.sourceTableFlag = 1;
  // The top byte selects the kind of entry: 0, 1 and 2 all convert as colours here, while 3 names
  // a picture and converts to 0.
  spec.colourEntries = {{0, 0x00FF8040}, {1, 0x01FFFFFF}, {2, 0x02000000}, {3, 0x03FF8040}};
  EffectImage image = EffectWriter::Write(spec);
  struct Case {
    int depth;
    std::uint32_t first, white;
  };
  // 0xFF8040 is red 255, green 128, blue 64. At 16 bits green keeps six bits, so the fields are
  // 255 >> 3 = 31, 128 >> 2 = 32 and 64 >> 3 = 8; at 15 bits green keeps five and becomes 128 >> 3
  // = 16. At 8 bits the result is a palette index.
  const Case cases[] = {{16, (31u << 11) | (32u << 5) | 8u, 0xFFFF},
                        {15, (31u << 10) | (16u << 5) | 8u, 0x7FFF},
                        {8, NearestPaletteIndex(0xFF8040), kWhiteIndex}};
  for (const Case& c : cases) {
    auto effect = Load(image, c.depth);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->convertedColour(0), c.first) << c.depth;
    EXPECT_EQ(effect->convertedColour(1), c.white) << c.depth;
    EXPECT_EQ(effect->convertedColour(2), c.depth == 8 ? kBlackIndex : 0u) << c.depth;
    EXPECT_EQ(effect->convertedColour(3), 0u) << "a source, not a colour";
  }
}

TEST(EffectParse, TimingFollowsTheModeAndFitsTheAudioBuffer) {
  struct Case {
    const char* what;
    bool fast;
    double sourceUses, colourUses;
    int minSkipFlip, minSkipEffects;
    double refresh, audioSeconds;
    std::uint32_t frames;
    int fields, skip, step;
    double ideal, estimated;
  };
  // The ideal time is frames / refresh, and the estimate is F times the frames shown / refresh. A
  // step of 1 over 30 frames shows 0, 2 .. 28 and then 29, which is 16 frames, so F = 3 gives 3 *
  // 16 / 60. In the short buffer row step 3 would show 26 frames in 0.43 s, yet 4 is expected: the
  // estimate has to stay below the 0.5 s by a margin. Skip fields are capped at 65536 so that S +
  // 1 cannot overflow.
  const Case cases[] = {
      {"fast mode: one field a frame", true, 0, 0, -1, -1, 60, 10, 60, 1, 0, 0, 1.0, 1.0},
      {"slow blits: three fields, skip two", false, 250, 120, -1, -1, 60, 10, 30, 3, 2, 1, 0.5, 3.0 * 16 / 60},
      {"skip fields at least F: F = S + 1", true, 0, 0, 2, -1, 60, 10, 10, 3, 2, 1, 10.0 / 60, 3.0 * 6 / 60},
      {"fixed frame step", true, 0, 0, 0, 2, 60, 10, 10, 1, 0, 2, 10.0 / 60, 4.0 / 60},
      {"a short audio buffer raises the step", true, 0, 0, 0, -1, 60, 0.5, 100, 1, 0, 4, 100.0 / 60, 21.0 / 60},
      // Nothing can fit: the step stops at the last frame instead of running forever.
      {"no refresh measured", true, 0, 0, 0, -1, 0, 10, 50, 1, 0, 49, 0, 0},
      {"huge skip fields", true, 0, 0, 1000, -1, 60, 0.1, 50, 1001, 1000, 333, 50.0 / 60, 1001.0 * 2 / 60},
      {"options past any sense are held in range", true, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 60, 10, 4, 65537, 65536,
       65536, 4.0 / 60, 65537.0 * 2 / 60},
  };
  for (const Case& c : cases) {
    // Starting from the empty mode leaves no other measurement to influence the result; the blit
    // costs count only in the row without the fast flag.
    ModeResult mode = EmptyModeResult();
    mode.flags = c.fast ? std::uint32_t(kModeFast) : 0u;
    mode.sourceBlitUses = c.sourceUses;
    mode.colorBlitUses = c.colourUses;
    mode.measuredRefresh = c.refresh;
    const EffectTiming t = ComputeEffectTiming(mode, c.minSkipFlip, c.minSkipEffects, c.audioSeconds, c.frames);
    EXPECT_EQ(t.fieldsPerFrame, c.fields) << c.what;
    EXPECT_EQ(t.skipFields, c.skip) << c.what;
    EXPECT_EQ(t.frameStep, c.step) << c.what;
    EXPECT_DOUBLE_EQ(t.idealSeconds, c.ideal) << c.what;
    EXPECT_DOUBLE_EQ(t.estimatedSeconds, c.estimated) << c.what;
  }
}

TEST(EffectParse, PlayedFramesShowFirstLastAndEveryStep) {
  struct Case {
    std::uint32_t frames;
    int step;
    bool forward;
    std::vector<int> shown;
  };
  // The step is the number of frames left out, so the stride is step + 1. The end frame is added
  // when the stride misses it: 11 frames at step 2 give 0, 3, 6, 9 and then 10. Backwards counts
  // from the last frame, so 10, 7, 4, 1, 0 is not the forward list reversed. The largest int as a
  // step must not overflow when 1 is added.
  const Case cases[] = {
      {10, 2, true, {0, 3, 6, 9}},  {10, 2, false, {9, 6, 3, 0}}, {11, 2, true, {0, 3, 6, 9, 10}},
      {11, 2, false, {10, 7, 4, 1, 0}}, {1, 0, true, {0}},       {3, 0, false, {2, 1, 0}},
      {0, 0, true, {}},             {5, 10, true, {0, 4}}, {5, 0x7FFFFFFF, false, {4, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlayedFrames(c.frames, c.step, c.forward), c.shown) << c.frames << " frames, step " << c.step;
}

class EffectFiles : public ::testing::Test {
 protected:
  // The stream is a temporary, destroyed at the end of its statement, so the file is flushed and
  // closed before the path is handed to a loader.
  std::string Save(const char* name, const std::vector<std::uint8_t>& bytes) {
    const auto path = folder_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
    return path.string();
  }
  std::filesystem::path folder_ = norv::test::fresh_dir("effects");
};

TEST_F(EffectFiles, PlainFilesContainersAndMemoryLoad) {
  EffectImage wipe = EffectWriter::Write(test::WipeByBlits(5, 0));
  std::unique_ptr<CVideoFX> effect;
  std::unique_ptr<RjvContainer> container;
  const EffectEnvironment env = Environment(16);

  ASSERT_EQ(CVideoFX::CreateFromFile(env, Save("wipe.nfx", wipe.bytes).c_str(), effect, &container), 0);
  EXPECT_EQ(effect->frameCount(), 5u);
  EXPECT_FALSE(effect->borrowed());
  EXPECT_FALSE(container);

  // A container's effect stream does not need the identifier.
  std::vector<std::uint8_t> stream = wipe.bytes;
  // The first 16 bytes are the identifier, which a plain file must have; clearing them shows that
  // the container path does not check it.
  std::memset(stream.data(), 0, 16);
  rjv::WriterStorage root;
  // The three numbers add up to the stream's length, with 0 in the middle. The stream must hold at
  // least 100 bytes, or the unsigned subtraction wraps.
  root.streams.push_back({"VideoFX.nfx", stream, {100, 0, std::uint32_t(stream.size() - 100)}});
  root.streams.push_back({"Gfx1.jpg", {1, 2, 3}, {}});
  const std::string rjv = Save("wipe.rjv", rjv::RjvWriter::Write(root, nullptr).bytes);
  ASSERT_EQ(CVideoFX::CreateFromFile(env, rjv.c_str(), effect, &container), 0);
  EXPECT_EQ(effect->frameCount(), 5u);
  ASSERT_TRUE(container) << "the caller reads the aux pictures from it";
  EXPECT_EQ(container->root().openCount, 0) << "the effect stream is closed";
  EXPECT_EQ(container->Close(), 0);

  // Memory stays the caller's and is never written.
  const std::vector<std::uint8_t> before = wipe.bytes;
  ASSERT_EQ(CVideoFX::CreateFromMemory(env, wipe.bytes.data(), std::uint32_t(wipe.bytes.size()), effect), 0);
  EXPECT_TRUE(effect->borrowed());
  // The same address proves that the effect reads the caller's block and made no copy.
  EXPECT_EQ(effect->data(), wipe.bytes.data());
  // Destroying the effect before the comparison lets the check cover its release of the borrowed
  // block too.
  effect.reset();
  EXPECT_EQ(wipe.bytes, before);
}

TEST_F(EffectFiles, LoadFailuresGiveTheirCodes) {
  EffectImage wipe = EffectWriter::Write(test::WipeByBlits(3, 0));
  std::vector<std::uint8_t> wrongId = wipe.bytes;
  // One flipped bit inside the identifier is enough to have the file refused.
  wrongId[3] ^= 1;
  rjv::WriterStorage noEffect;
  noEffect.streams.push_back({"Other.nfx", wipe.bytes, {}});
  std::vector<std::uint8_t> badRjv(40, 0);  // header size 0
  struct Case {
    const char* what;
    std::string path;
    HRESULT expected;
  };
  // Three bytes cannot fill the identifier and count as a read failure, while exactly 16 pass that
  // read and fail as a format because no header follows. The upper-case extension must still
  // select the container loader: read as a plain file, the 40 zero bytes would fail on the
  // identifier with the format code instead.
  const Case cases[] = {
      {"missing file", (folder_ / "missing.nfx").string(), VIREO_E_FILE_OPEN},
      {"shorter than the identifier", Save("short.nfx", {1, 2, 3}), VIREO_E_FILE_READ},
      {"another identifier", Save("wrong.nfx", wrongId), VIREO_E_FILE_FORMAT},
      {"container without the effect stream", Save("none.rjv", rjv::RjvWriter::Write(noEffect, nullptr).bytes),
       VIREO_E_FILE_OPEN},
      {"damaged container", Save("bad.RJV", badRjv), VIREO_E_FILE_OPEN},
      {"identifier only", Save("bare.nfx", std::vector<std::uint8_t>(wipe.bytes.begin(), wipe.bytes.begin() + 16)),
       VIREO_E_FILE_FORMAT},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CVideoFX> effect;
    std::unique_ptr<RjvContainer> container;
    EXPECT_EQ(CVideoFX::CreateFromFile(Environment(16), c.path.c_str(), effect, &container), c.expected) << c.what;
    EXPECT_FALSE(effect) << c.what;
    // This also holds where the container itself is well formed and only the effect stream is
    // missing: a failed load hands nothing back.
    EXPECT_FALSE(container) << c.what;
  }
}

TEST_F(EffectFiles, MemoryBlockOwnsOrBorrows) {
  CMemoryBlock block;
  ASSERT_EQ(block.Allocate(10000), 0);
  EXPECT_FALSE(block.borrowed());
  // Writing the last byte checks that the whole requested size is usable.
  block.data()[9999] = 7;
  block.Touch();
  std::uint8_t mine[4] = {1, 2, 3, 4};
  // The block still owns its 10000 bytes here, so Attach has to work from an owning state without
  // a Free in between.
  ASSERT_EQ(block.Attach(mine, 4), 0);
  EXPECT_TRUE(block.borrowed());
  // Freeing a borrowed block only lets go of it; the array on the stack keeps its contents, as the
  // check of mine[3] shows.
  ASSERT_EQ(block.Free(), 0);
  EXPECT_EQ(block.data(), nullptr);
  EXPECT_EQ(block.size(), 0u);
  EXPECT_EQ(mine[3], 4);
  const std::string path = Save("bytes.bin", {9, 8, 7});
  ASSERT_EQ(block.LoadFile(path.c_str()), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(block.data(), block.data() + block.size()), (std::vector<std::uint8_t>{9, 8, 7}));
  // A failed load leaves the block empty, not holding the three bytes loaded before, so a caller
  // cannot fall back on the old contents.
  EXPECT_EQ(block.LoadFile((folder_ / "missing").string().c_str()), VIREO_E_FILE_OPEN);
  EXPECT_EQ(block.data(), nullptr);
}

}  // namespace
}  // namespace vireo
