// The metafile translator over hand-made placeable and enhanced metafiles: the sizes its probe
// works out, what a load draws (against libwmf too), loads from memory, damaged files, and its
// capability table.
#include <gtest/gtest.h>

#include "pixvert/core/format_base/translator_checks.h"
#include "support/metafile_files.h"
#include "support/memory_source.h"
#include "support/stopping_progress.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;
using namespace pixvert::test;

class MetafileFormatTest : public t::MetafileTest {};

// The scenes below draw a red square over the left half of a 192 x 96 picture, without an
// outline, which leaves the square's last column and row unfilled; the rest stays white.
t::Raster red_square_on_white() {
  t::Raster r{192, 96, 3, {}};
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const std::uint8_t other = x < 95 && y < 95 ? 0 : 255;
      r.samples.insert(r.samples.end(), {255, other, other});
    }
  return r;
}

TEST_F(MetafileFormatTest, ProbeWorksOutTheSizeFromTheHeaderAndTheScreen) {
  ASSERT_EQ(screen_.pixelsPerInchX, 96);
  const std::string drawing = WmfBuilder().filled_rectangle(0xFF, 0, 0, 100, 100).placeable(0, 0, 2880, 1440, 1440);
  struct Case {
    const char* name;
    std::string bytes;
    HRESULT probe;
    LONG width, height;
  };
  const Case cases[] = {
      {"two by one inches.wmf", drawing, S_OK, 192, 96},
      {"units per inch 0.wmf", WmfBuilder().placeable(0, 0, 2880, 1440, 0), S_OK, 192, 96},
      {"box of width 0.wmf", WmfBuilder().placeable(100, 0, 100, 1440, 1440), S_OK, 640, 480},
      {"box from right to left.wmf", WmfBuilder().placeable(2880, 1440, 0, 0, 1440), S_OK, 192, 96},
      {"reference device.emf", emf_file({0, 0, 16000, 12000}, {1024, 768}, {320, 240}), S_OK, 512, 384},
      // A frame wider than 655.35 mm keeps its width.
      {"large sheet.emf", emf_file({0, 0, 84100, 59400}, {1000, 1000}, {100, 100}), S_OK, 8410, 5940},
      {"no reference device.emf", emf_file({0, 0, 10000, 5000}, {0, 0}, {0, 0}), S_OK,
       static_cast<LONG>(std::lround(screen_.pixelsX * 100.0 / screen_.millimetresX)),
       static_cast<LONG>(std::lround(screen_.pixelsY * 50.0 / screen_.millimetresY))},
      {"emf extension, placeable content.emf", drawing, S_OK, 192, 96},
      {"without the placeable header.wmf", WmfBuilder().filled_rectangle(0xFF, 0, 0, 100, 100).plain(), S_FALSE, 0, 0},
      {"words.wmf", "plain words, not a picture", S_FALSE, 0, 0},
      {"emf signature missing.emf", emf_file({0, 0, 16000, 12000}, {1024, 768}, {320, 240}).replace(40, 4, "EMF?"),
       S_FALSE, 0, 0},
      {"empty frame.emf", emf_file({0, 0, 0, 0}, {1024, 768}, {320, 240}), E_FAIL, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = file(c.name, c.bytes);
    EXPECT_EQ(format_->Open(path.c_str()), c.probe);
    BITMAPINFOHEADER header{};
    DWORD pixelFormat = 0;
    EXPECT_EQ(format_->GetInfo(path.c_str(), &header, &pixelFormat), c.probe == S_OK ? S_OK : E_FAIL);
    EXPECT_EQ(header.biWidth, c.width);
    EXPECT_EQ(header.biHeight, c.height);
    if (c.probe != S_OK) continue;
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biSizeImage, GetImageBytesForFormat(PF_RGB24, c.width) * static_cast<DWORD>(c.height));
    EXPECT_EQ(pixelFormat, PF_RGB24);
  }
  BITMAPINFOHEADER header{};
  EXPECT_EQ(format_->GetInfo(file("no pointer.wmf", drawing).c_str(), &header, nullptr), E_FAIL);
}

// The box of the placeable header is the part of the metafile's space that becomes the
// picture, whether or not the records set a window of their own.
TEST_F(MetafileFormatTest, LoadDrawsTheBoxOfThePlaceableHeader) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"box only", WmfBuilder().filled_rectangle(0x0000FF, 0, 0, 1440, 1440).placeable(0, 0, 2880, 1440, 1440)},
      {"own window", WmfBuilder().window(0, 0, 2880, 1440).filled_rectangle(0x0000FF, 0, 0, 1440, 1440).placeable(
                         0, 0, 2880, 1440, 1440)},
      {"box away from the origin",
       WmfBuilder().filled_rectangle(0x0000FF, 1000, 500, 2440, 1940).placeable(1000, 500, 3880, 1940, 1440)},
      {"other units", WmfBuilder().filled_rectangle(0x0000FF, 0, 0, 100, 100).placeable(0, 0, 200, 100, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<t::Raster> loaded = load(file(std::string(c.name) + ".wmf", c.bytes));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(t::rasters_match(red_square_on_white(), *loaded));
  }
}

// libwmf fits the picture to what the records draw rather than to the placeable box, so the
// scene covers the whole box with its background.
TEST_F(MetafileFormatTest, LoadDrawsAsLibwmfDoes) {
  if (!have_wmf2gd()) return;
  const std::string drawing = WmfBuilder()
                                  .window(0, 0, 2880, 1440)
                                  .filled_rectangle(0x80FFFF, 0, 0, 2880, 1440, true)
                                  .filled_rectangle(0x0000FF, 100, 100, 1300, 1300)
                                  .filled_rectangle(0xFF0000, 1500, 200, 2700, 1000)
                                  .filled_triangle(0x00A000, {200, 1400, 2600, 1400, 1400, 700})
                                  .placeable(0, 0, 2880, 1440, 1440);
  const std::string path = file("shapes.wmf", drawing);
  const std::optional<t::Raster> ours = load(path);
  ASSERT_TRUE(ours.has_value());
  ASSERT_EQ(ours->width, 192);
  ASSERT_EQ(ours->height, 96);
  const std::vector<std::uint8_t> theirs = libwmf_rgba(path, 192, 96);
  ASSERT_EQ(theirs.size(), 192u * 96u * 4u);
  EXPECT_LE(share_unmatched(rgba_of(*ours), theirs, 192, kColourThreshold), kUnmatchedShare);
}

TEST_F(MetafileFormatTest, LoadsFromMemoryAsFromAFile) {
  std::string bytes = WmfBuilder().filled_rectangle(0x0000FF, 0, 0, 1440, 1440).placeable(0, 0, 2880, 1440, 1440);
  const std::optional<t::Raster> fromFile = load(file("drawing.wmf", bytes));
  ASSERT_TRUE(fromFile.has_value());
  ComPtr<IPixvertStream> memory = t::memory_source(bytes);
  ASSERT_TRUE(memory);
  format_->SetStream(memory.get());
  const std::optional<t::Raster> fromMemory = load("in memory");
  ASSERT_TRUE(fromMemory.has_value());
  EXPECT_TRUE(t::rasters_match(*fromFile, *fromMemory));
}

TEST_F(MetafileFormatTest, DamagedRecordsFailWithNoPicture) {
  const std::string whole = WmfBuilder().filled_rectangle(0x0000FF, 0, 0, 1440, 1440).placeable(0, 0, 2880, 1440, 1440);
  std::string longRecord = whole;
  longRecord[kPlaceableHeaderSize + 18 + 2] = 0x7F;  // the first record claims most of 16 MB
  const std::string cases[] = {whole.substr(0, kPlaceableHeaderSize), whole.substr(0, whole.size() - 6),
                               longRecord};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    load(file("damaged.wmf", bytes), E_FAIL);
  }
}

// A header of a few bytes states the size a metafile is drawn at; pictures beyond 4096 x 4096
// pixels' worth are refused with their size before anything is made, and records the layer
// cannot read are refused before a picture is made for them.
TEST_F(MetafileFormatTest, OversizedOrUnreadableMetafilesAreRefusedWithTheirReason) {
  const std::string square = WmfBuilder().filled_rectangle(0x0000FF, 0, 0, 2048, 2048).placeable(0, 0, 4096, 4096, 96);
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // null: drawn
  };
  const Case cases[] = {
      {"the largest drawn", square, nullptr},
      {"a column more", WmfBuilder().filled_rectangle(0x0000FF, 0, 0, 2048, 2048).placeable(0, 0, 4097, 4096, 96),
       "a metafile of 4097 x 4096 pixels is larger than the 16777216 pixels"},
      {"an enhanced metafile for a fine device",
       t::emf_file({0, 0, 5099, 65536}, {10205, 13181}, {216, 279}), "a metafile of 2409 x 30962 pixels"},
      {"records the layer cannot read", square.substr(0, kPlaceableHeaderSize) + std::string(18, '\x7F'),
       "the metafile's records cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_refusal();
    const std::optional<t::Raster> loaded = load(file("drawing.wmf", c.bytes), c.reason == nullptr ? S_OK : E_FAIL);
    if (c.reason != nullptr) {
      EXPECT_NE(std::string(last_refusal()).find(c.reason), std::string::npos) << last_refusal();
      continue;
    }
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->width, 4096);
    EXPECT_EQ(loaded->height, 4096);
  }
}

TEST_F(MetafileFormatTest, StoppedLoadHandsOutNothing) {
  const std::string path =
      file("drawing.wmf", WmfBuilder().filled_rectangle(0x0000FF, 0, 0, 1440, 1440).placeable(0, 0, 2880, 1440, 1440));
  t::StoppingProgress stop(1, S_FALSE);
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(format_->Load4(path.c_str(), PF_RGB24, image.put(), &stop), E_ABORT);
  EXPECT_FALSE(image);
  EXPECT_EQ(stop.begun, 1);
  EXPECT_EQ(stop.ended, 1);
}

TEST_F(MetafileFormatTest, CompressionValueChoosesTheKindOfMetafileASaveWrites) {
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  WORD value = 9, largest = 9;
  EXPECT_EQ(info->GetCompressionValue(&value), S_OK);
  EXPECT_EQ(value, kSaveWindowsMetafile);  // a new translator writes placeable metafiles
  EXPECT_EQ(info->GetCompressionMax(&largest), S_FALSE);
  EXPECT_EQ(largest, 1);
  EXPECT_EQ(info->SetCompressionValue(2), S_FALSE);
  EXPECT_EQ(info->SetCompressionValue(kSaveEnhancedMetafile), S_OK);
  LONG choice = 0;
  EXPECT_EQ(format_->GetCompression(&choice), S_OK);
  EXPECT_EQ(choice, kSaveEnhancedMetafile);
  EXPECT_EQ(format_->SetCompression(kSaveWindowsMetafile), S_OK);
  EXPECT_EQ(info->GetCompressionValue(&value), S_OK);
  EXPECT_EQ(value, kSaveWindowsMetafile);
  // A probe that finds an enhanced metafile makes the next save write one.
  EXPECT_EQ(format_->Open(file("a.emf", emf_file({0, 0, 1000, 1000}, {100, 100}, {10, 10})).c_str()), S_OK);
  EXPECT_EQ(info->GetCompressionValue(&value), S_OK);
  EXPECT_EQ(value, kSaveEnhancedMetafile);
  // With the edit flag set the value is the base's own, apart from the kind.
  EXPECT_EQ(format_->SetEditFlag(1), S_OK);
  EXPECT_EQ(info->GetCompressionMax(&largest), S_OK);
  EXPECT_EQ(largest, 0);
  EXPECT_EQ(info->SetCompressionValue(40), S_OK);
  EXPECT_EQ(format_->GetCompression(&choice), S_OK);
  EXPECT_EQ(choice, kSaveEnhancedMetafile);
  EXPECT_EQ(info->GetCompressionValue(&value), S_OK);
  EXPECT_EQ(value, 40);
}

TEST_F(MetafileFormatTest, CapabilityTableAndOptionList) {
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  EXPECT_EQ(info->SetDepth(0x20), S_OK);
  EXPECT_EQ(info->SetDepth(0x08), S_FALSE);
  EXPECT_EQ(info->SetInfoValue6(1), S_OK);
  EXPECT_EQ(info->SetInfoValue6(2), S_FALSE);
  LONG bits = 0;
  EXPECT_EQ(format_->GetCapabilities(&bits), S_OK);
  EXPECT_EQ(bits, 1);
  DWORD key = 0;
  EXPECT_EQ(format_->GetFormatKey(&key), S_OK);
  EXPECT_EQ(key, kMetafileFormatKey);
  EXPECT_EQ(format_->GetFormatKey(nullptr), E_FAIL);

  ComPtr<IPixvertOptionList> list;
  ASSERT_EQ(format_->GetOptionList(list.put()), S_OK);
  struct Entry {
    std::string name, description;
    LONG a, b, c;
  };
  std::vector<Entry> entries;
  char name[16] = {}, description[128] = {};
  LONG a = 0, b = 0, c = 0;
  while (list->Next(name, description, &a, &b, &c) == S_OK) entries.push_back({name, description, a, b, c});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "EMF");
  EXPECT_EQ(entries[0].description, "EMF File");
  EXPECT_EQ(entries[1].name, "WMF");
  EXPECT_EQ(entries[1].description, "WMF File");
  for (const Entry& e : entries) {
    EXPECT_EQ(e.a, 0);
    EXPECT_EQ(e.b, kMetafileDepthMask);
  }
  // Each choice's third value is the compression value that selects it.
  EXPECT_EQ(entries[0].c, kSaveEnhancedMetafile);
  EXPECT_EQ(entries[1].c, kSaveWindowsMetafile);
  EXPECT_EQ(info->CountChoices(), S_FALSE);
}

}  // namespace
