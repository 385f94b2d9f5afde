// The movie translator's own frame counting: GIF blocks and the first track's time-to-sample
// table, over files built byte by byte here, damaged ones among them.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "pixvert/formats/quicktime/movie_counting.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ---- GIF ----

// Header of a 2 x 2 picture, with a global colour table of 2^(size + 1) entries when `table`.
Bytes gif_header(const char* version, bool table, int size = 0) {
  Bytes header = cat({text("GIF"), text(version), {2, 0, 2, 0, static_cast<std::uint8_t>((table ? 0x80 : 0) | size), 0, 0}});
  if (table) header.resize(header.size() + 3u * (2u << size), 0x11);
  return header;
}

Bytes graphic_control(int delay) {
  return {0x21, 0xF9, 4, 0, static_cast<std::uint8_t>(delay & 0xFF), static_cast<std::uint8_t>(delay >> 8), 0, 0};
}

// An image with LZW data in two sub-blocks; with a local table of 4 entries when `local`.
Bytes image(bool local = false) {
  Bytes block = {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, static_cast<std::uint8_t>(local ? 0x81 : 0)};
  if (local) block.resize(block.size() + 12, 0x22);
  const Bytes data = {2, 2, 0x44, 0x01, 1, 0x2C, 0};  // code size, then sub-blocks
  block.insert(block.end(), data.begin(), data.end());
  return block;
}

Bytes frames_with_delay(int count, int delay) {
  Bytes all;
  for (int k = 0; k < count; ++k) all = cat({all, graphic_control(delay), image()});
  return all;
}

struct GifCase {
  const char* name;
  Bytes file;
  std::int32_t frames;
  std::int32_t rate;
};

class GifCounting : public testing::TestWithParam<GifCase> {};

TEST_P(GifCounting, CountsImagesAndRate) {
  pixvert::SpanSource source(GetParam().file);
  const pixvert::GifCount count = pixvert::count_gif_frames(source);
  EXPECT_EQ(count.frames, GetParam().frames);
  EXPECT_EQ(count.rate, GetParam().rate);
}

const Bytes kTrailer = {0x3B};
const Bytes kComment = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
const Bytes kApplication = cat({{0x21, 0xFF, 11}, text("NETSCAPE2.0"), {3, 1, 0, 0, 0}});
const Bytes kPlainText = cat({{0x21, 0x01, 12}, Bytes(12, 0), {2, 'h', 'i', 0}});

INSTANTIATE_TEST_SUITE_P(
    Files, GifCounting,
    testing::Values(
        GifCase{"TenImagesAtTenHundredths", cat({gif_header("89a", true, 1), frames_with_delay(10, 10), kTrailer}), 10, 10},
        GifCase{"NoDelaysTakeFifteen", cat({gif_header("89a", false), image(), image(), image(), kTrailer}), 3, 15},
        GifCase{"StillPicture", cat({gif_header("87a", true), image(), kTrailer}), 1, 15},
        GifCase{"RateRoundsToNearest", cat({gif_header("89a", false), frames_with_delay(3, 7), kTrailer}), 3, 14},
        GifCase{"ExtensionsAndLocalTablesSkipped",
                cat({gif_header("89a", true, 7), kApplication, kComment, kPlainText, graphic_control(50), image(true),
                     graphic_control(50), image(), kTrailer}),
                2, 2},
        GifCase{"DelayWithoutImageNotCounted", cat({gif_header("89a", false), graphic_control(100), kTrailer}), 0, 15},
        GifCase{"ZeroByteEndsTheWalk", cat({gif_header("89a", false), image(), Bytes{0}, image()}), 1, 15},
        GifCase{"NotAGif", cat({text("GIF88a"), Bytes(7, 0), image()}), 0, 15},
        GifCase{"CutInsideAnImage", [] {
                  Bytes file = cat({gif_header("89a", false), image(), image()});
                  file.resize(file.size() - 4);
                  return file;
                }(), 2, 15},
        GifCase{"GlobalTableLongerThanFile", [] {
                  Bytes file = gif_header("89a", true, 7);
                  file.resize(40);
                  return file;
                }(), 0, 15},
        GifCase{"SubBlockPastTheEnd", cat({gif_header("89a", false), image(), Bytes{0x21, 0xFE, 200, 1, 2}}), 1, 15}),
    [](const testing::TestParamInfo<GifCase>& row) { return std::string(row.param.name); });

// ---- atoms ----

Bytes be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

Bytes atom(const char* type, const Bytes& contents) {
  return cat({be32(static_cast<std::uint32_t>(contents.size() + 8)), text(type), contents});
}

// A time-to-sample table of (count, duration) entries; `entries` overrides the stated count.
Bytes stts(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> table, std::int64_t entries = -1) {
  Bytes contents = cat({be32(0), be32(static_cast<std::uint32_t>(entries < 0 ? std::int64_t(table.size()) : entries))});
  for (const auto& [count, duration] : table) contents = cat({contents, be32(count), be32(duration)});
  return atom("stts", contents);
}

Bytes track(const Bytes& table) {
  return atom("trak", cat({atom("tkhd", Bytes(84, 0)),
                           atom("mdia", cat({atom("mdhd", Bytes(24, 0)),
                                             atom("minf", atom("stbl", cat({atom("stsd", Bytes(8, 0)), table})))}))}));
}

Bytes movie(const Bytes& tracks) { return cat({atom("ftyp", text("qt  ")), atom("moov", cat({atom("mvhd", Bytes(100, 0)), tracks}))}); }

struct AtomCase {
  const char* name;
  Bytes file;
  std::int32_t samples;
};

class AtomCounting : public testing::TestWithParam<AtomCase> {};

TEST_P(AtomCounting, SumsTheFirstTracksSamples) {
  pixvert::SpanSource source(GetParam().file);
  EXPECT_EQ(pixvert::count_movie_samples(source), GetParam().samples);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AtomCounting,
    testing::Values(
        AtomCase{"OneTrackOfOneHundredTwenty", movie(track(stts({{100, 30}, {20, 60}}))), 120},
        AtomCase{"OnlyTheFirstTrack", movie(cat({track(stts({{5, 1}})), track(stts({{99, 1}}))})), 5},
        AtomCase{"MediaDataBeforeTheMovie", cat({atom("mdat", Bytes(1000, 7)), movie(track(stts({{12, 1}})))}), 12},
        AtomCase{"LargeSizedAtomSkipped",
                 cat({be32(1), text("mdat"), be32(0), be32(16 + 4), Bytes(4, 9), movie(track(stts({{7, 1}})))}), 7},
        AtomCase{"NoMovie", atom("mdat", Bytes(64, 0)), 0},
        AtomCase{"FirstTrackWithoutTable", movie(cat({atom("trak", atom("tkhd", Bytes(84, 0))), track(stts({{9, 1}}))})), 0},
        AtomCase{"SizeZero", cat({be32(0), text("moov"), Bytes(40, 0)}), 0},
        AtomCase{"SizeBelowItsHeader", cat({be32(4), text("free"), movie(track(stts({{3, 1}})))}), 0},
        AtomCase{"ChildLargerThanParent", atom("moov", cat({be32(4000), text("trak"), Bytes(32, 0)})), 0},
        AtomCase{"MoreEntriesThanTheTableHolds", movie(track(stts({{3, 1}}, 1000000))), 0},
        AtomCase{"CutInsideTheTable", [] {
                   Bytes file = movie(track(stts({{3, 1}, {4, 1}})));
                   file.resize(file.size() - 3);
                   return file;
                 }(), 0},
        AtomCase{"EmptyFile", Bytes{}, 0}),
    [](const testing::TestParamInfo<AtomCase>& row) { return std::string(row.param.name); });

}  // namespace
