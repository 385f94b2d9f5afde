// The contract every registered translator keeps, run over the translator table: its probe
// takes its own files and refuses the others' formats; a save at each depth it offers loads
// back as the picture; a file cut anywhere fails cleanly or loads whole-sized; many threads load
// alike; the size query of a load into a caller's buffer; a save that fails or is stopped
// leaves the file it was to replace byte for byte and nothing beside it. Each translator has its
// row of expectations below; a translator added to the table without one fails here by name.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pixvert/core/format_base/translator_table.h"
#include "norv/settings.h"
#include "norv/test_support.h"
#include "pixvert/format.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/stopping_progress.h"
#include "win/com.h"

namespace pixvert {
// Test names and failures show a translator by its name.
void PrintTo(const TranslatorRow& row, std::ostream* out) { *out << row.name; }
}  // namespace pixvert

namespace {

using namespace pixvert;
namespace t = pixvert::test;

// What each translator answers where the contract leaves it the choice.
struct Expectations {
  const char* name;
  HRESULT stoppedSave;  // a save whose progress sink answers 1
  bool lossy;           // saves at full colour come back within kLossyMean, not exactly
  int paletteLoss = 0;  // per sample, where a format keeps palette entries in fewer than 8 bits
  HRESULT probeRefusal = S_FALSE;  // the probe's answer for another format's file
  // The one picture size a format of fixed frames saves (0: any size); its pictures take it.
  int frameWidth = 0, frameHeight = 0;
  bool saveTakesSink = true;  // false where a save reports no progress and cannot be stopped
  // A save writes a frame into the movie already there (appended or in place) instead of
  // replacing the file, and reports no progress.
  bool framesIntoMovie = false;
  // The probe answers the failure of the call that found the file not to be its own.
  bool probeRefusesWithAFailure = false;
};
constexpr Expectations kExpectations[] = {
    {"BMP", E_ABORT, false},
    {"JPEG", E_FAIL, true},  // the JPEG save stops with E_FAIL on any answer but S_OK
    {"PNG", E_ABORT, false},
    {"TIFF", E_ABORT, false},
    {"PCX", E_ABORT, false},
    {"RAS", E_ABORT, false},
    {"SGI", E_ABORT, false},
    {"TGA", E_ABORT, false},
    {"IFF", E_ABORT, false},
    {"Pictor", E_ABORT, false, 3},  // 6-bit palette entries
    {"EIM", E_ABORT, false, 0, E_FAIL},  // its probe answers a failure, never 1
    {"SoftImage", E_ABORT, false},
    {"WPG", E_ABORT, false},
    {"PSD", E_ABORT, false},
    {"PCT", E_FAIL, false},  // a stopped save fails like any other
    {"MFS", E_ABORT, true, 0, S_FALSE, 720, 486},  // 4:2:2 video frames of one size
    {"WMF", E_FAIL, false},  // a stop while the metafile is being made fails the save
    // Movies of frames saved one by one, written when the translator goes; its probe fails.
    {"MOV", S_OK, true, 0, E_FAIL, 0, 0, false},
    {"AVI", E_INVALIDARG, false, 0, S_FALSE, 0, 0, false, true},
    {"LCP", E_ABORT, true, 0, S_FALSE, 720, 486, true, false, true},  // frames of clips on the simulated video device
};

constexpr double kLossyMean = 6.0;

// How close a save at a depth flag comes back: the picture of eight pure colours passes through
// 16 and 256 colours and 5-5-5 with at most the 5-bit loss; two colours keep only the shapes.
struct DepthRule {
  LONG flag;
  int maxDifference;  // per sample; -1: not compared
};
constexpr DepthRule kDepthRules[] = {
    {0x01, -1}, {0x02, -1}, {0x04, 0}, {0x80, 0}, {0x08, 0}, {0x100, 0}, {0x10, 7}, {0x20, 0}, {0x40, 0},
};

const Expectations* expectations_for(const TranslatorRow& row) {
  for (const Expectations& e : kExpectations)
    if (std::string(e.name) == row.name) return &e;
  return nullptr;
}

// The size of the contract's pictures for a translator: `width` x `height`, or its frame size.
struct PictureSize {
  int width, height;
};
PictureSize picture_size(const TranslatorRow& row, int width, int height) {
  const Expectations* e = expectations_for(row);
  if (e == nullptr || e->frameWidth == 0) return {width, height};
  return {e->frameWidth, e->frameHeight};
}

// The first extension of the row's "Ext" text, lower case.
std::string extension_of(const TranslatorRow& row) {
  std::string text = row.registration.extensions;
  text = text.substr(0, text.find('|'));
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A 24-bit picture whose pixel at (x, y) from the top is colour(x, y) as {red, green, blue}.
template <class Colour>
ComPtr<IPixvertImage2> rgb_picture(int width, int height, Colour colour) {
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2, image.put_void()),
            S_OK);
  EXPECT_EQ(image->Create(width, height, PF_RGB24), S_OK);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  const std::size_t pitch = GetImageBytesForFormat(PF_RGB24, width);
  auto* bits = static_cast<BYTE*>(bitmap->bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::array<int, 3> rgb = colour(x, y);
      // Bottom-up rows of blue, green, red.
      BYTE* pixel = bits + pitch * static_cast<std::size_t>(height - 1 - y) + static_cast<std::size_t>(x) * 3;
      for (int c = 0; c < 3; ++c) pixel[2 - c] = static_cast<BYTE>(rgb[static_cast<std::size_t>(c)]);
    }
  return image;
}

// Eight pure colours in blocks of 4 x 4.
ComPtr<IPixvertImage2> pure_colour_picture(int width, int height) {
  return rgb_picture(width, height, [](int x, int y) {
    const int colour = (x / 4 + y / 4) % 8;
    return std::array<int, 3>{colour & 1 ? 255 : 0, colour & 2 ? 255 : 0, colour & 4 ? 255 : 0};
  });
}

// Smooth gradients, which lossy coding keeps close.
ComPtr<IPixvertImage2> gradient_picture(int width, int height) {
  return rgb_picture(width, height,
                     [=](int x, int y) { return std::array<int, 3>{128, y * 255 / height, x * 255 / width}; });
}

// The test pattern, whose every sample differs from its neighbours.
ComPtr<IPixvertImage2> pattern_picture(int width, int height) {
  const t::Raster pattern = t::pattern_raster(width, height, 3);
  return rgb_picture(width, height, [&pattern](int x, int y) {
    return std::array<int, 3>{pattern.at(x, y, 0), pattern.at(x, y, 1), pattern.at(x, y, 2)};
  });
}

std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

class TranslatorContract : public testing::TestWithParam<TranslatorRow> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(t::register_library("pixvert2.so"), S_OK);
    expected_ = expectations_for(GetParam());
    ASSERT_NE(expected_, nullptr) << GetParam().name << " has no row in the contract's expectations";
    folder_ = norv::test::fresh_dir(std::string("contract_") + GetParam().name).string();
    // The clip translator's files name clips on a video device: the layer's simulated one.
    std::filesystem::create_directories(norv::settings::root() / "VideoDevices" / "Deck");
  }
  void TearDown() override { CoUninitialize(); }

  ComPtr<IPixvertFormat4> translator() const {
    ComPtr<IPixvertFormat4> format;
    EXPECT_EQ(CoCreateInstance(GetParam().clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertFormat4,
                               format.put_void()),
              S_OK);
    return format;
  }
  std::string path(const std::string& stem) const { return folder_ + "/" + stem + "." + extension_of(GetParam()); }
  void expect_probe(const std::string& file, bool own) const {
    const HRESULT hr = translator()->Open(file.c_str());
    if (own) EXPECT_EQ(hr, S_OK);
    else if (expected_->probeRefusesWithAFailure) EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    else EXPECT_EQ(hr, expected_->probeRefusal);
  }

  const Expectations* expected_ = nullptr;
  std::string folder_;
};

TEST_P(TranslatorContract, ProbeTakesItsOwnFilesAndRefusesTheOthers) {
  for (const TranslatorRow& other : translator_table()) {
    SCOPED_TRACE(other.name);
    const PictureSize frame = picture_size(other, 24, 16);
    ComPtr<IPixvertImage2> picture = pattern_picture(frame.width, frame.height);
    const std::string file = folder_ + "/probe." + extension_of(other);
    {
      // A translator may complete its file when it goes (a movie built frame by frame).
      ComPtr<IPixvertFormat4> writer;
      ASSERT_EQ(CoCreateInstance(other.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertFormat4, writer.put_void()),
                S_OK);
      ASSERT_EQ(writer->Save4(file.c_str(), picture.get(), 0), S_OK);
    }
    expect_probe(file, other.clsid == GetParam().clsid);
  }
  t::write_file(folder_, "words.txt", "plain words, not a picture");
  expect_probe(folder_ + "/words.txt", false);
}

TEST_P(TranslatorContract, SavesAtEveryOfferedDepthLoadBack) {
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(translator()->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  LONG mask = 0;
  ASSERT_EQ(info->GetDepthMask(&mask), S_OK);
  ASSERT_NE(mask, 0);
  const PictureSize frame = picture_size(GetParam(), 33, 20);
  const int kW = frame.width, kH = frame.height;
  // Lossy formats get smooth gradients, which they keep close; the others the pure colours,
  // which every depth they offer keeps (but two colours) within the depth's rule.
  ComPtr<IPixvertImage2> picture = expected_->lossy ? gradient_picture(kW, kH) : pure_colour_picture(kW, kH);
  const std::optional<t::Raster> original = t::raster_of(picture.get());
  ASSERT_TRUE(original.has_value());
  for (const DepthRule& rule : kDepthRules) {
    if ((mask & rule.flag) == 0) continue;
    SCOPED_TRACE(testing::Message() << "depth flag 0x" << std::hex << rule.flag);
    const std::string file = path("depth");
    {
      ComPtr<IPixvertFormat4> format = translator();
      ComPtr<IPixvertFormatInfo> depth;
      ASSERT_EQ(format->QueryInterface(IID_IPixvertFormatInfo, depth.put_void()), S_OK);
      EXPECT_TRUE(SUCCEEDED(depth->SetDepth(rule.flag)));
      ASSERT_EQ(format->Save4(file.c_str(), picture.get(), 0), S_OK);
    }
    ComPtr<IPixvertImage2> loaded;
    ASSERT_EQ(translator()->Load4(file.c_str(), PF_RGB24, loaded.put(), nullptr), S_OK);
    const std::optional<t::Raster> back = t::raster_of(loaded.get());
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->width, kW);
    ASSERT_EQ(back->height, kH);
    if (rule.maxDifference < 0) continue;
    if (expected_->lossy)
      EXPECT_LT(t::mean_difference(*original, *back), kLossyMean);
    else
      EXPECT_TRUE(t::rasters_match(*original, *back,
                                   rule.maxDifference + (rule.flag == 0x04 || rule.flag == 0x08 ? expected_->paletteLoss : 0)));
  }
}

// Every cut of a file of the format either fails, handing out no picture, or loads a picture
// of the whole size (the formats whose rule is to load what a cut file holds); none reads
// beyond what it has (the sanitizers watch).
TEST_P(TranslatorContract, CutFilesFailCleanly) {
  const std::string whole = path("whole");
  const PictureSize frame = picture_size(GetParam(), 40, 30);
  ASSERT_EQ(translator()->Save4(whole.c_str(), pattern_picture(frame.width, frame.height).get(), 0), S_OK);
  const std::string bytes = t::read_bytes(whole);
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{30}, bytes.size() / 3,
                           bytes.size() / 2, bytes.size() - 1}) {
    SCOPED_TRACE(testing::Message() << "cut to " << size << " of " << bytes.size() << " bytes");
    const std::string file = path("cut");
    t::write_file(folder_, std::filesystem::path(file).filename(), bytes.substr(0, size));
    ComPtr<IPixvertImage2> image;
    const HRESULT hr = translator()->Load4(file.c_str(), PF_RGB24, image.put(), nullptr);
    if (size < 8) {
      EXPECT_TRUE(FAILED(hr));
    }
    if (FAILED(hr)) {
      EXPECT_FALSE(image);
      continue;
    }
    const std::optional<t::Raster> loaded = t::raster_of(image.get());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->width, frame.width);
    EXPECT_EQ(loaded->height, frame.height);
  }
}

TEST_P(TranslatorContract, ManyThreadsLoadTheSamePixelsAsOne) {
  const std::string file = path("shared");
  const PictureSize frame = picture_size(GetParam(), 90, 70);
  ASSERT_EQ(translator()->Save4(file.c_str(), pattern_picture(frame.width, frame.height).get(), 0), S_OK);
  ComPtr<IPixvertImage2> alone;
  ASSERT_EQ(translator()->Load4(file.c_str(), PF_RGB24, alone.put(), nullptr), S_OK);
  SNorvBitMap* bitmap = nullptr;
  alone->GetSNorvBitMap(&bitmap);
  const std::vector<std::uint8_t> expected = t::picture_rgba(*bitmap);
  for (const std::vector<std::uint8_t>& result : t::load_on_threads(GetParam().clsid, file, PF_RGB24, 8, 4))
    EXPECT_EQ(result, expected);
}

// Asked into a caller's buffer, a load whose size is too small (or 0, with or without a
// buffer) answers 0x80080011 with the size needed; a buffer of that size receives the picture.
TEST_P(TranslatorContract, LoadSizeQuery) {
  const std::string file = path("query");
  const PictureSize frame = picture_size(GetParam(), 21, 9);
  ASSERT_EQ(translator()->Save4(file.c_str(), pattern_picture(frame.width, frame.height).get(), 0), S_OK);
  const DWORD needed = GetBitsSizeForFormat(PF_RGB24, frame.width, frame.height);
  std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER)), bits(needed);
  for (bool withBuffer : {false, true}) {
    for (DWORD given : {DWORD{0}, needed - 1}) {
      SCOPED_TRACE(testing::Message() << "size " << given << (withBuffer ? " with" : " without") << " a buffer");
      DWORD size = given;
      ComPtr<IPixvertImage2> image;
      EXPECT_EQ(translator()->LoadEx(file.c_str(), PF_RGB24, image.put(), nullptr,
                                     reinterpret_cast<BITMAPINFOHEADER*>(info.data()),
                                     withBuffer ? bits.data() : nullptr, &size),
                PIXVERT_E_BUFFER_TOO_SMALL);
      EXPECT_EQ(size, needed);
      EXPECT_FALSE(image);
    }
  }
  DWORD size = needed;
  ComPtr<IPixvertImage2> image;
  ASSERT_EQ(translator()->LoadEx(file.c_str(), PF_RGB24, image.put(), nullptr,
                                 reinterpret_cast<BITMAPINFOHEADER*>(info.data()), bits.data(), &size),
            S_OK);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  EXPECT_EQ(bitmap->bits, bits.data());
}

TEST_P(TranslatorContract, StoppedSaveLeavesTheOldFileAsItWas) {
  if (!expected_->saveTakesSink) GTEST_SKIP() << GetParam().name << " saves take no progress sink";
  const std::string file = path("kept");
  const std::string old = "the file a stopped save must not replace";
  t::write_file(folder_, std::filesystem::path(file).filename(), old);
  const PictureSize frame = picture_size(GetParam(), 40, 30);
  ComPtr<IPixvertImage2> picture = pattern_picture(frame.width, frame.height);
  t::StoppingProgress stop(1, S_FALSE);
  EXPECT_EQ(translator()->Save4(file.c_str(), picture.get(), stop.as_argument()), expected_->stoppedSave);
  EXPECT_GE(stop.updates, 1);
  EXPECT_EQ(stop.begun, stop.ended);
  EXPECT_EQ(t::read_bytes(file), old);
  EXPECT_EQ(files_in(folder_), std::vector<std::string>{std::filesystem::path(file).filename()});
}

TEST_P(TranslatorContract, CompletedSaveWithASinkReplacesTheFile) {
  if (expected_->framesIntoMovie) GTEST_SKIP() << "saves write frames into movies";
  const std::string file = path("replaced");
  t::write_file(folder_, std::filesystem::path(file).filename(), "old");
  const PictureSize frame = picture_size(GetParam(), 40, 30);
  ComPtr<IPixvertImage2> picture = pattern_picture(frame.width, frame.height);
  t::StoppingProgress watch(1 << 30);
  ASSERT_EQ(translator()->Save4(file.c_str(), picture.get(), watch.as_argument()), S_OK);
  if (expected_->saveTakesSink) {
    EXPECT_GE(watch.updates, 1);
  }
  EXPECT_EQ(files_in(folder_), std::vector<std::string>{std::filesystem::path(file).filename()});
  ComPtr<IPixvertImage2> loaded;
  ASSERT_EQ(translator()->Load4(file.c_str(), PF_RGB24, loaded.put(), nullptr), S_OK);
  const std::optional<t::Raster> back = t::raster_of(loaded.get());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, frame.width);
  EXPECT_EQ(back->height, frame.height);
}

// SetInfoValue6 of the capability table takes one value; for any other a translator answers an
// error or only declines, each as its format has it.
TEST(TranslatorCapabilities, SetInfoValue6TakesItsValueAndRefusesOthersInItsOwnWay) {
  struct Answer {
    const char* name;
    LONG taken;
    HRESULT refused;
  };
  constexpr Answer kAnswers[] = {
      {"BMP", 1, E_FAIL},      {"JPEG", 1, E_FAIL},    {"PNG", 1, E_FAIL},      {"TIFF", 1, E_FAIL},
      {"PCX", 1, E_FAIL},      {"RAS", 1, S_FALSE},    {"SGI", 1, S_FALSE},     {"TGA", 1, E_FAIL},
      {"IFF", 1, E_FAIL},      {"Pictor", 1, S_FALSE}, {"EIM", 2, E_FAIL},      {"SoftImage", 1, S_FALSE},
      {"WPG", 1, S_FALSE},     {"PSD", 1, S_FALSE},    {"PCT", 1, S_FALSE},     {"MFS", 2, E_FAIL},
      {"WMF", 1, S_FALSE},     {"MOV", 1, S_FALSE},    {"AVI", 1, S_FALSE},     {"LCP", 2, E_FAIL},
  };
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  ASSERT_EQ(t::register_library("pixvert2.so"), S_OK);
  for (const TranslatorRow& row : translator_table()) {
    SCOPED_TRACE(row.name);
    const Answer* answer = nullptr;
    for (const Answer& a : kAnswers)
      if (std::string(a.name) == row.name) answer = &a;
    ASSERT_NE(answer, nullptr) << "no expected answer";
    ComPtr<IPixvertFormatInfo> info;
    ASSERT_EQ(CoCreateInstance(row.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertFormatInfo, info.put_void()),
              S_OK);
    EXPECT_EQ(info->SetInfoValue6(answer->taken), S_OK);
    for (LONG other : {LONG{0}, answer->taken + 1, LONG{-1}}) EXPECT_EQ(info->SetInfoValue6(other), answer->refused);
  }
  CoUninitialize();
}

INSTANTIATE_TEST_SUITE_P(EveryTranslator, TranslatorContract, testing::ValuesIn(translator_table().begin(),
                                                                                translator_table().end()),
                         [](const testing::TestParamInfo<TranslatorRow>& row) { return std::string(row.param.name); });

}  // namespace
