// Saves of the metafile translator: placeable and enhanced metafiles that load back pixel for
// pixel, the placeable header as an outside reader takes it, the kind a save writes, saves
// into memory, and libwmf's drawing of a save.
#include <filesystem>

#include <gtest/gtest.h>

#include "support/metafile_files.h"
#include "support/memory_source.h"
#include "support/stopping_progress.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;
using namespace pixvert::test;

class MetafileSaveTest : public t::MetafileTest {};

TEST_F(MetafileSaveTest, SavesLoadBackPixelForPixel) {
  struct Case {
    const char* name;
    WORD kind;
    int width, height;
  };
  const Case cases[] = {
      {"placeable.wmf", kSaveWindowsMetafile, 33, 20},
      {"enhanced.emf", kSaveEnhancedMetafile, 33, 20},
      {"one pixel.wmf", kSaveWindowsMetafile, 1, 1},
      {"one pixel.emf", kSaveEnhancedMetafile, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IPixvertImage2> picture = blocks_picture(c.width, c.height);
    ASSERT_TRUE(picture);
    ComPtr<IPixvertFormat4> writer = new_translator();
    ASSERT_EQ(writer->SetCompression(c.kind), S_OK);
    const std::string path = folder_ + "/" + c.name;
    ASSERT_EQ(writer->Save4(path.c_str(), picture.get(), 0), S_OK);
    const std::string bytes = t::read_bytes(path);
    ASSERT_GE(bytes.size(), kEnhancedHeadSize);
    if (c.kind == kSaveEnhancedMetafile) {
      EXPECT_EQ(long_at(bytes, 0), kEnhancedHeaderType);
      EXPECT_EQ(long_at(bytes, 40), kEnhancedSignature);
    } else {
      EXPECT_EQ(long_at(bytes, 0), kPlaceableKey);
    }
    const std::optional<t::Raster> loaded = load(path);
    const std::optional<t::Raster> original = t::raster_of(picture.get());
    ASSERT_TRUE(loaded.has_value() && original.has_value());
    EXPECT_TRUE(t::rasters_match(*original, *loaded));
  }
}

// The placeable header of a save: its box in twips at the screen's resolution, 1440 units an
// inch and the checksum, as an outside reader (PIL) takes them too.
TEST_F(MetafileSaveTest, PlaceableHeaderOfASave) {
  const std::string path = folder_ + "/header.wmf";
  ASSERT_EQ(format_->Save4(path.c_str(), blocks_picture(33, 20).get(), 0), S_OK);
  const std::string bytes = t::read_bytes(path);
  ASSERT_GE(bytes.size(), kPlaceableHeaderSize);
  std::uint16_t sum = 0;
  for (std::size_t word = 0; word < 10; ++word) sum ^= word_at(bytes, word * 2);
  EXPECT_EQ(word_at(bytes, 20), sum);
  EXPECT_EQ(word_at(bytes, 14), 1440);
  EXPECT_EQ(word_at(bytes, 10), 33 * 15);
  EXPECT_EQ(word_at(bytes, 12), 20 * 15);
  std::string output;
  ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c",
                                  "import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).info['wmf_bbox'])",
                                  path},
                                 &output),
            0);
  EXPECT_EQ(output, "(0, 0, 495, 300)\n");
}

TEST_F(MetafileSaveTest, TwipsBoxKeepsWithinSixteenBitsAndKeepsTheRatio) {
  struct Case {
    std::uint32_t width, height;
    std::uint16_t twipsWidth, twipsHeight;
  };
  const Case cases[] = {{33, 20, 495, 300}, {2184, 1000, 32760, 15000}, {2500, 1000, 32767, 13106}, {1, 40000, 1, 32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const TwipsBox box = twips_box(c.width, c.height, screen_);
    EXPECT_EQ(box.width, c.twipsWidth);
    EXPECT_EQ(box.height, c.twipsHeight);
  }
}

// A translator that probed an enhanced metafile writes one; a new one writes placeable ones.
TEST_F(MetafileSaveTest, SaveWritesTheKindTheLastProbeFound) {
  ComPtr<IPixvertFormat4> enhancedWriter = new_translator();
  ASSERT_EQ(enhancedWriter->SetCompression(kSaveEnhancedMetafile), S_OK);
  const std::string enhanced = folder_ + "/made.emf";
  ASSERT_EQ(enhancedWriter->Save4(enhanced.c_str(), blocks_picture(8, 8).get(), 0), S_OK);
  ComPtr<IPixvertImage2> picture;
  ASSERT_EQ(format_->Load4(enhanced.c_str(), PF_RGB24, picture.put(), nullptr), S_OK);
  const std::string again = folder_ + "/again.wmf";
  ASSERT_EQ(format_->Save4(again.c_str(), picture.get(), 0), S_OK);
  EXPECT_EQ(long_at(t::read_bytes(again), 40), kEnhancedSignature);
  const std::string fresh = folder_ + "/fresh.wmf";
  ASSERT_EQ(new_translator()->Save4(fresh.c_str(), picture.get(), 0), S_OK);
  EXPECT_EQ(long_at(t::read_bytes(fresh), 0), kPlaceableKey);
}

// A save into a memory stream (as a preview makes) puts the metafile in the stream and leaves
// no file behind.
TEST_F(MetafileSaveTest, SaveIntoMemoryStaysInMemory) {
  for (WORD kind : {kSaveWindowsMetafile, kSaveEnhancedMetafile}) {
    SCOPED_TRACE(kind);
    ComPtr<IPixvertMemoryStream> memory;
    ASSERT_EQ(CoCreateInstance(CLSID_MemoryStream, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertMemoryStream,
                               memory.put_void()),
              S_OK);
    ComPtr<IPixvertFormat4> writer = new_translator();
    writer->SetStream(memory.get());
    ASSERT_EQ(writer->SetCompression(kind), S_OK);
    const std::string name = folder_ + "/preview.emf";
    ASSERT_EQ(writer->Save4(name.c_str(), blocks_picture(12, 8).get(), 0), S_OK);
    EXPECT_FALSE(std::filesystem::exists(name));
    void* data = nullptr;
    LONG size = 0;
    ASSERT_EQ(memory->GetBuffer(&data, &size), S_OK);
    std::string bytes(static_cast<const char*>(data), static_cast<std::size_t>(size));
    ComPtr<IPixvertStream> source = t::memory_source(bytes);
    format_->SetStream(source.get());
    const std::optional<t::Raster> loaded = load("from memory");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(t::rasters_match(*t::raster_of(blocks_picture(12, 8).get()), *loaded));
  }
}

TEST_F(MetafileSaveTest, LibwmfDrawsASavedPlaceableMetafileAsThePicture) {
  if (!have_wmf2gd()) return;
  const std::string path = folder_ + "/blocks.wmf";
  ComPtr<IPixvertImage2> picture = blocks_picture(64, 40);
  ASSERT_EQ(format_->Save4(path.c_str(), picture.get(), 0), S_OK);
  const std::vector<std::uint8_t> theirs = libwmf_rgba(path, 64, 40);
  ASSERT_EQ(theirs.size(), 64u * 40u * 4u);
  EXPECT_LE(share_unmatched(rgba_of(*t::raster_of(picture.get())), theirs, 64, kColourThreshold), kUnmatchedShare);
}

}  // namespace
