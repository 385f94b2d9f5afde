// The movie services of the QuickTime-class translator: which files open as movies, the
// picture at a time, a writer that leaves nothing behind unless finished, and the compression
// dialog answering from settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "norv/qt_movie.h"
#include "norv/test_support.h"
#include "win/bitmap.h"

namespace {

using norv::qt::CodecSettings;
using norv::qt::four_cc;

// The order of a directory listing is not fixed, so callers compare only a count, emptiness or a
// single name.
std::vector<std::string> files_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

std::vector<std::uint8_t> grey_rows(int width, int height, int bytesPerPixel) {
  // Rows are packed without padding: 8 x 4 pixels of 3 bytes make 96 bytes, all 0x80.
  return std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * bytesPerPixel), 0x80);
}

TEST(QtMovie, OpensMoviesMpegAndGifButNoStillPictures) {
  // The clips are made by ffmpeg during the test, so without the tool it fails here and not at a
  // confusing later step.
  ASSERT_TRUE(norv::test::have_tool("ffmpeg"));
  const auto folder = norv::test::fresh_dir("qt_open");
  const std::string mov = (folder / "clip.mov").string(), png = (folder / "still.png").string();
  // Three frames at 5 a second, which is where the time scale of 5 and the duration of 3 below
  // come from.
  ASSERT_EQ(norv::test::run_tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=16x8:rate=5",
                                  "-frames:v", "3", "-c:v", "qtrle", mov}),
            0);
  ASSERT_EQ(norv::test::run_tool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=16x8", "-frames:v",
                                  "1", png}),
            0);
  EXPECT_EQ(norv::qt::Movie::open(png), nullptr);
  EXPECT_EQ(norv::qt::Movie::open((folder / "missing.mov").string()), nullptr);
  auto movie = norv::qt::Movie::open(mov);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->time_scale(), 5);
  EXPECT_EQ(movie->duration(), 3);
  // Times run from 0 to duration - 1, so 3 is already past the end and 2 is the last frame.
  EXPECT_FALSE(movie->picture_at(movie->duration()).has_value());
  const auto picture = movie->picture_at(2);
  ASSERT_TRUE(picture.has_value());
  BITMAPINFOHEADER header{};
  ASSERT_GE(picture->size(), sizeof header);
  // Copied out instead of cast, since a byte buffer promises no alignment for the header.
  std::memcpy(&header, picture->data(), sizeof header);
  EXPECT_EQ(header.biWidth, 16);
  EXPECT_EQ(header.biHeight, 8);
  EXPECT_EQ(header.biBitCount, 24);
  // The pixels follow the header directly: 16 pixels of 3 bytes make 48 a row, already a multiple
  // of four.
  EXPECT_EQ(picture->size(), sizeof header + 8 * 48);
}

TEST(QtMovie, WriterLeavesNothingUnlessFinished) {
  const auto folder = norv::test::fresh_dir("qt_writer");
  const std::string target = (folder / "movie.mov").string();
  const CodecSettings png{four_cc("png "), norv::qt::kQualityNormal};
  const auto rows = grey_rows(8, 4, 3);

  // An unknown codec is refused at creation, before there is a writer to add frames to.
  EXPECT_EQ(norv::qt::MovieWriter::create(target, {four_cc("zzzz")}, 8, 4, norv::qt::WorldPixels::Bgr24, 600), nullptr);
  {
    // This writer goes out of scope without finish, so its destructor has to remove the movie in
    // the making.
    auto writer = norv::qt::MovieWriter::create(target, png, 8, 4, norv::qt::WorldPixels::Bgr24, 600);
    ASSERT_NE(writer, nullptr);
    // 95 of the 96 bytes needed: a short buffer is refused, and the writer still takes the full
    // frame after it.
    EXPECT_FALSE(writer->add_frame(std::span(rows).first(rows.size() - 1), 24, 30));
    EXPECT_TRUE(writer->add_frame(rows, 24, 30));
  }
  EXPECT_TRUE(files_in(folder).empty());

  // The temporary stream closes at the end of the statement, so the old file is on disk before the
  // writer starts.
  std::ofstream(target) << "old";
  auto writer = norv::qt::MovieWriter::create(target, png, 8, 4, norv::qt::WorldPixels::Bgr24, 600);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(files_in(folder).size(), 2u);  // the old file and the movie in the making
  ASSERT_TRUE(writer->add_frame(rows, 24, 30));
  ASSERT_TRUE(writer->add_frame(rows, 24, 30));
  ASSERT_TRUE(writer->finish());
  // A second finish is refused and must not change the frame count or the finished file.
  EXPECT_FALSE(writer->finish());
  EXPECT_EQ(writer->frames(), 2);
  EXPECT_EQ(files_in(folder), std::vector<std::string>{"movie.mov"});
  auto movie = norv::qt::Movie::open(target);
  ASSERT_NE(movie, nullptr);
  // Each frame lasts 30 of 600 units, so the movie runs 60 / 600 = 2 / 20 of a second. Multiplying
  // crosswise keeps the check true whatever time scale the file is read with.
  EXPECT_EQ(movie->duration() * 20, movie->time_scale() * 2);  // two frames at 20 a second
}

struct DialogCase {
  const char* name;
  const char* codec;    // NORV_QT_CODEC, null: unset
  const char* quality;  // NORV_QT_QUALITY, null: unset
  // Empty when the dialog is expected to end without a choice, in which case answeredQuality is
  // not looked at.
  std::optional<std::uint32_t> type;
  int answeredQuality;
};

class QtCompressionDialog : public testing::TestWithParam<DialogCase> {};

TEST_P(QtCompressionDialog, AnswersFromSettings) {
  const DialogCase& c = GetParam();
  if (c.codec != nullptr) setenv("NORV_QT_CODEC", c.codec, 1);
  if (c.quality != nullptr) setenv("NORV_QT_QUALITY", c.quality, 1);
  const auto test = grey_rows(4, 2, 3);
  // The dialog starts from "rpza" and quality 100; a setting that is unset leaves its part of this
  // as it is.
  const auto chosen = norv::qt::standard_compression_dialog({four_cc("rpza"), 100}, 4, 2, test);
  // Unset before the first ASSERT, which returns at once on failure and would otherwise leave the
  // settings to the next case.
  unsetenv("NORV_QT_CODEC");
  unsetenv("NORV_QT_QUALITY");
  ASSERT_EQ(chosen.has_value(), c.type.has_value());
  if (!chosen) return;
  EXPECT_EQ(chosen->type, *c.type);
  EXPECT_EQ(chosen->quality, c.answeredQuality);
}

// The setting is a percentage of 1023, rounded down: 50 gives 511 and 100 gives 1023. The 100 in
// "ShortCodePadded" is the starting quality passed through unscaled. A bad value cancels the
// dialog instead of falling back, even "50%", which begins with a number.
INSTANTIATE_TEST_SUITE_P(
    Settings, QtCompressionDialog,
    testing::Values(DialogCase{"CodecAndQuality", "jpeg", "50", four_cc("jpeg"), 511},
                    DialogCase{"ShortCodePadded", "png", nullptr, four_cc("png "), 100},
                    DialogCase{"QualityOnlyKeepsTheCodec", nullptr, "100", four_cc("rpza"), 1023},
                    DialogCase{"QualityWithTrailingText", nullptr, "50%", std::nullopt, 0},
                    DialogCase{"Cancelled", "cancel", nullptr, std::nullopt, 0},
                    DialogCase{"UnknownCodec", "zzzz", nullptr, std::nullopt, 0},
                    DialogCase{"QualityOutOfRange", nullptr, "101", std::nullopt, 0},
                    DialogCase{"QualityNotANumber", nullptr, "high", std::nullopt, 0}),
    [](const testing::TestParamInfo<DialogCase>& row) { return std::string(row.param.name); });

TEST(QtMovie, AbsentToolboxOpensAndWritesNothing) {
  const auto folder = norv::test::fresh_dir("qt_absent");
  setenv("NORV_MOVIE_TOOLBOX", "absent", 1);
  EXPECT_FALSE(norv::qt::movie_toolbox_ready());
  EXPECT_EQ(norv::qt::MovieWriter::create((folder / "m.mov").string(), {}, 8, 4, norv::qt::WorldPixels::Bgr24, 600),
            nullptr);
  // The toolbox must be ready again at once, so the variable has to be read at each call and not
  // remembered from the first.
  unsetenv("NORV_MOVIE_TOOLBOX");
  EXPECT_TRUE(norv::qt::movie_toolbox_ready());
  EXPECT_TRUE(files_in(folder).empty());
}

}  // namespace
