// Snap files of the pad: thumbnail sizes and placement, the file's layout as ImageMagick and a
// Python reader see it, reading the settings back, and records brought within what the setters take.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "norv/test_support.h"
#include "pad/snap_file.h"
#include "pad/snap_record.h"

namespace {

namespace fs = std::filesystem;
using fotrix::SnapSettingsRecord;
using fotrix::ThumbnailLayout;

// Follows a picture's settings into a snap file and back out. One record of known values is
// written behind a thumbnail, unpacked by a Python reader and then read back and compared byte for
// byte. The four crops hold four different numbers, so two fields swapped in the 80-byte layout
// show in the printed list. The thumbnail tests fix the placement for a picture size first and
// then the pixels composed from that placement. The last test pushes the same record out of range
// and states the value each changed field has to come back to.
SnapSettingsRecord Sample() {
  SnapSettingsRecord r{};
  r.brightness = 10;
  r.contrast = -20;
  r.saturation = 5;
  r.tint = -3;
  r.gamma = 7;
  r.sharpness = 2;
  r.red = -50;
  r.green = 50;
  r.blue = 1;
  r.negative = 1;
  r.crop_top = 4;
  r.crop_right = 8;
  r.crop_left = 16;
  r.crop_bottom = 6;
  r.crop_frame_on = 1;
  r.image_width = 640;
  r.image_height = 480;
  r.rotate_mode = 4;
  r.rotate_rise = 1;
  r.rotate_run = 1;
  r.image_bit_depth = 24;
  r.process_filter = 2;
  r.handle1_x = 4;
  r.handle1_y = 82;
  r.handle2_x = 204;
  r.handle2_y = 82;
  return r;
}

// The longer side fills 128x96 and the other is cut down, not rounded: 1000x200 gives 200 * 128 /
// 1000 = 25.6, so 25 rows, and (96 - 25) / 2 = 35 rows above them. A side that would come to 0
// becomes 1, as for 1x1000, while a picture without width gets an empty layout.
TEST(SnapThumbnail, KeepsThePicturesShapeCentred) {
  const struct {
    int width, height;
    ThumbnailLayout layout;
  } cases[] = {
      {640, 480, {128, 96, 0, 0}},  {480, 640, {72, 96, 28, 0}}, {1000, 200, {128, 25, 0, 35}},
      {96, 96, {96, 96, 16, 0}},    {1280, 960, {128, 96, 0, 0}}, {1, 1000, {1, 96, 63, 0}},
      {5000, 1, {128, 1, 0, 47}},   {0, 480, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const ThumbnailLayout got = fotrix::ThumbnailFor(c.width, c.height);
    EXPECT_EQ(got.width, c.layout.width) << c.width << "x" << c.height;
    EXPECT_EQ(got.height, c.layout.height) << c.width << "x" << c.height;
    EXPECT_EQ(got.x, c.layout.x) << c.width << "x" << c.height;
    EXPECT_EQ(got.y, c.layout.y) << c.width << "x" << c.height;
  }
}

TEST(SnapThumbnail, PlacesTheScaledPictureOnGrey) {
  for (const auto& [width, height] : {std::pair{480, 640}, std::pair{1000, 200}}) {
    const ThumbnailLayout layout = fotrix::ThumbnailFor(width, height);
    // The scaled rows are packed without padding, unlike the rows of a bitmap in memory.
    std::vector<std::uint8_t> scaled(std::size_t(layout.width * layout.height * 3));
    // The pattern repeats after 200 bytes, which is no row length here: a 72-pixel row takes 216
    // bytes, so the next one starts 16 steps further on and a picture placed one row off is
    // noticed.
    for (std::size_t i = 0; i < scaled.size(); ++i) scaled[i] = std::uint8_t(i % 200);
    const std::vector<std::uint8_t> thumbnail = fotrix::ComposeThumbnail(scaled, layout);
    ASSERT_EQ(thumbnail.size(), fotrix::kThumbnailBytes);
    for (int y = 0; y < 96; ++y) {
      for (int x = 0; x < 128; ++x) {
        const bool inside = x >= layout.x && x < layout.x + layout.width && y >= layout.y && y < layout.y + layout.height;
        // The source index takes the layout's offset away first. For 480x640, whose layout starts
        // at x 28, thumbnail pixel (28, 0) has to show scaled pixel (0, 0).
        const std::uint8_t expected =
            inside ? scaled[std::size_t(((y - layout.y) * layout.width + (x - layout.x)) * 3)] : fotrix::kThumbnailGrey;
        // Compares the first of the pixel's three bytes. The assertion is fatal, so one misplaced
        // picture reports one pixel and not thousands.
        ASSERT_EQ(thumbnail[std::size_t((y * 128 + x) * 3)], expected) << width << "x" << height << " at " << x << "," << y;
      }
    }
  }
  // Too few scaled pixels leave the thumbnail grey.
  const std::vector<std::uint8_t> grey = fotrix::ComposeThumbnail(std::vector<std::uint8_t>(10, 1), {128, 96, 0, 0});
  // The layout asks for 128 * 96 * 3 = 36864 bytes and ten are given. The result must still have
  // full size, with none of the ten copied in.
  EXPECT_EQ(grey, std::vector<std::uint8_t>(fotrix::kThumbnailBytes, fotrix::kThumbnailGrey));
}

TEST(SnapFile, IsABitmapFollowedByItsSettings) {
  const fs::path path = norv::test::fresh_dir("snap") / "S00000000.spd";
  std::vector<std::uint8_t> thumbnail(fotrix::kThumbnailBytes, 0x40);
  ASSERT_TRUE(fotrix::WriteSnapFile(path.string(), thumbnail, Sample()));
  // 54 bytes of bitmap headers, 36864 of pixels and 80 of settings.
  EXPECT_EQ(fs::file_size(path), 36998u);
  // The folder was empty before, so a count of one means that writing leaves no temporary file
  // beside the snap.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);

  // The file header's size leaves the settings out, which ImageMagick reports (and so fails) while
  // it reads the picture.
  ASSERT_TRUE(norv::test::have_tool("identify"));
  std::string identified;
  // The exit status is left unchecked on purpose, since identify fails over the size in the header
  // even when it has read the picture. The printed text decides.
  norv::test::run_tool({"identify", "-format", "%m %w %h %z %[pixel:p{5,5}]", "bmp:" + path.string()}, &identified);
  EXPECT_EQ(identified, "BMP3 128 96 8 srgb(64,64,64)");  // eight bits per channel: a 24-bit picture
  std::string printed;
  ASSERT_EQ(norv::test::run_tool({"python3", "-c",
                                  "import struct,sys\n"
                                  "b=open(sys.argv[1],'rb').read()\n"
                                  "r=struct.unpack('<9i14h4i',b[-80:])\n"
                                  "print(len(b),*r)",
                                  path.string()},
                                 &printed),
            0);
  // After the file size come nine 32-bit values, fourteen 16-bit ones and the four handle
  // coordinates. The 0 behind process_filter 2 is the fourteenth short, which the sample leaves
  // unset; dropping it would move the handles.
  EXPECT_EQ(printed, "36998 10 -20 5 -3 7 2 -50 50 1 1 4 8 16 6 1 640 480 4 1 1 24 2 0 4 82 204 82\n");

  const std::optional<SnapSettingsRecord> read = fotrix::ReadSnapRecord(path.string());
  ASSERT_TRUE(read);
  const SnapSettingsRecord expected = Sample();
  // Comparing bytes also covers the part of the record that has no value set in the sample.
  EXPECT_EQ(std::memcmp(&*read, &expected, sizeof expected), 0);
}

TEST(SnapFile, ReadsTheSettingsFromTheEndOfShortFiles) {
  const fs::path folder = norv::test::fresh_dir("snap-short");
  // An empty thumbnail still yields a file of full size, so the settings stay at the same place.
  const std::string whole = fotrix::SnapFileBytes({}, Sample());
  ASSERT_EQ(whole.size(), 36998u);
  // A file cut inside its thumbnail still ends in 80 bytes; one of fewer has no settings.
  norv::test::write_file(folder / "cut.spd", whole.substr(0, 100) + whole.substr(whole.size() - 80));
  // One byte fewer than a record, the largest file that has to be refused.
  norv::test::write_file(folder / "tiny.spd", whole.substr(whole.size() - 79));
  ASSERT_TRUE(fotrix::ReadSnapRecord((folder / "cut.spd").string()));
  EXPECT_EQ(fotrix::ReadSnapRecord((folder / "cut.spd").string())->image_width, 640);
  EXPECT_FALSE(fotrix::ReadSnapRecord((folder / "tiny.spd").string()));
  EXPECT_FALSE(fotrix::ReadSnapRecord((folder / "missing.spd").string()));
}

TEST(SnapRecord, IsBroughtWithinWhatTheSettersTake) {
  SnapSettingsRecord fine = Sample();
  // The result tells whether something was changed. A record already in range must give false and
  // keep its bytes. 898 and 278 are the largest crop's width and height.
  EXPECT_FALSE(fotrix::SanitizeSnapRecord(fine, 898, 278));
  const SnapSettingsRecord sample = Sample();
  EXPECT_EQ(std::memcmp(&fine, &sample, sizeof fine), 0);

  SnapSettingsRecord bad = Sample();
  bad.brightness = 900;
  bad.blue = -51;
  // Both crops of a pair are too large here. The left one is brought to 898 - 1 = 897, which
  // leaves 0 for the right one.
  bad.crop_left = 900;
  bad.crop_right = 900;
  bad.crop_top = -5;
  bad.crop_bottom = 300;
  bad.crop_frame_on = 7;
  bad.image_width = 0;
  bad.image_height = -4;
  bad.rotate_mode = 9;
  bad.rotate_rise = 200;
  bad.rotate_run = -300;
  bad.image_bit_depth = 12;
  bad.process_filter = -1;
  EXPECT_TRUE(fotrix::SanitizeSnapRecord(bad, 898, 278));
  EXPECT_EQ(bad.brightness, 50);
  // The input was -51, one step past the limit, so this catches a bound that is off by one.
  EXPECT_EQ(bad.blue, -50);
  EXPECT_EQ(bad.crop_left, 897);
  EXPECT_EQ(bad.crop_right, 0);
  EXPECT_EQ(bad.crop_top, 0);
  EXPECT_EQ(bad.crop_bottom, 277);
  EXPECT_EQ(bad.crop_frame_on, 1);
  EXPECT_EQ(bad.image_width, 1);
  EXPECT_EQ(bad.image_height, 1);
  EXPECT_EQ(bad.rotate_mode, 0);
  EXPECT_EQ(bad.rotate_rise, 156);
  EXPECT_EQ(bad.rotate_run, -208);
  // A bit depth of 12 is replaced by 24, not moved to the nearest limit; likewise rotate mode 9
  // goes back to 0 and not to the highest mode.
  EXPECT_EQ(bad.image_bit_depth, 24);
  EXPECT_EQ(bad.process_filter, 1);
  // The crops of a pair together stay below the largest crop.
  SnapSettingsRecord pair = Sample();
  pair.crop_left = 500;
  pair.crop_right = 500;
  EXPECT_TRUE(fotrix::SanitizeSnapRecord(pair, 898, 278));
  // The left crop has priority: it keeps its 500 and the right one is cut from 500 to 397.
  EXPECT_EQ(pair.crop_left + pair.crop_right, 897);
  EXPECT_EQ(pair.crop_left, 500);
}

}  // namespace
