// The contract every registered translator keeps, run over the translator table: a save that
// fails or is stopped leaves the file it was to replace byte for byte and nothing beside it.
// Each translator has its row of expectations below; a translator added to the table without
// one fails here by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/formats/translator_table.h"
#include "norv/test_support.h"
#include "pixvert/format.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/stopping_progress.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;

// What each translator answers where the contract leaves it the choice.
struct Expectations {
  const char* name;
  HRESULT stoppedSave;  // a save whose progress sink answers 1
};
constexpr Expectations kExpectations[] = {
    {"BMP", E_ABORT},
    {"JPEG", E_FAIL},  // the JPEG save stops with E_FAIL on any answer but S_OK
    {"PNG", E_ABORT},
    {"TIFF", E_ABORT},
};

const Expectations* expectations_for(const TranslatorRow& row) {
  for (const Expectations& e : kExpectations)
    if (std::string(e.name) == row.name) return &e;
  return nullptr;
}

// The first extension of the row's "Ext" text, lower case.
std::string extension_of(const TranslatorRow& row) {
  std::string text = row.registration.extensions;
  text = text.substr(0, text.find('|'));
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A 24-bit picture of the test pattern.
ComPtr<IPixvertImage2> pattern_picture(int width, int height) {
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2, image.put_void()),
            S_OK);
  EXPECT_EQ(image->Create(width, height, PF_RGB24), S_OK);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  const t::Raster pattern = t::pattern_raster(width, height, 3);
  const std::size_t pitch = GetImageBytesForFormat(PF_RGB24, width);
  auto* bits = static_cast<BYTE*>(bitmap->bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)  // bottom-up rows of blue, green, red
        bits[pitch * static_cast<std::size_t>(height - 1 - y) + static_cast<std::size_t>(x) * 3 + 2 - c] =
            static_cast<BYTE>(pattern.at(x, y, c));
  return image;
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

  const Expectations* expected_ = nullptr;
  std::string folder_;
};

TEST_P(TranslatorContract, StoppedSaveLeavesTheOldFileAsItWas) {
  const std::string file = path("kept");
  const std::string old = "the file a stopped save must not replace";
  t::write_file(folder_, std::filesystem::path(file).filename(), old);
  ComPtr<IPixvertImage2> picture = pattern_picture(40, 30);
  t::StoppingProgress stop(1, S_FALSE);
  EXPECT_EQ(translator()->Save4(file.c_str(), picture.get(), stop.as_argument()), expected_->stoppedSave);
  EXPECT_GE(stop.updates, 1);
  EXPECT_EQ(stop.begun, stop.ended);
  EXPECT_EQ(t::read_bytes(file), old);
  EXPECT_EQ(files_in(folder_), std::vector<std::string>{std::filesystem::path(file).filename()});
}

TEST_P(TranslatorContract, CompletedSaveWithASinkReplacesTheFile) {
  const std::string file = path("replaced");
  t::write_file(folder_, std::filesystem::path(file).filename(), "old");
  ComPtr<IPixvertImage2> picture = pattern_picture(40, 30);
  t::StoppingProgress watch(1 << 30);
  ASSERT_EQ(translator()->Save4(file.c_str(), picture.get(), watch.as_argument()), S_OK);
  EXPECT_GE(watch.updates, 1);
  EXPECT_EQ(files_in(folder_), std::vector<std::string>{std::filesystem::path(file).filename()});
  ComPtr<IPixvertImage2> loaded;
  ASSERT_EQ(translator()->Load4(file.c_str(), PF_RGB24, loaded.put(), nullptr), S_OK);
  const std::optional<t::Raster> back = t::raster_of(loaded.get());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 40);
  EXPECT_EQ(back->height, 30);
}

INSTANTIATE_TEST_SUITE_P(EveryTranslator, TranslatorContract, testing::ValuesIn(translator_table().begin(),
                                                                                translator_table().end()),
                         [](const testing::TestParamInfo<TranslatorRow>& row) { return std::string(row.param.name); });

}  // namespace
