// Content icons: from the picon cache, else from the bin (which shows its own folder again
// afterwards), else from a default picture in Config chosen by kind (a missing file's own
// picture whatever its kind), brought to the record's size; a blank picture when nothing is
// found. The program runs on the build's raster and picture library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app_fakes.h"
#include "running_program.h"
#include "storyboard_fixture.h"
#include "norv/test_support.h"
#include "program/tellarion_program.h"
#include "tellarion/show_object.h"
#include "test_paths.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "zxr/izxr.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// A cache that has a picon for the files whose names start with "cached": it paints the record
// with the byte 0x77.
class PatternCache final : public test::Counted<IPiconCache> {
 public:
  explicit PatternCache(test::CallLog* log) : Counted(log, "picon cache"), log_(log) {}
  HRESULT Init() override { return S_OK; }
  HRESULT NotSupportedA(DWORD) override { return E_NOTIMPL; }
  HRESULT NotSupportedB(DWORD, DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT OpenCache(const char* folder, LONG width, LONG height) override {
    log_->Add("OpenCache(" + std::string(folder) + "," + std::to_string(width) + "," + std::to_string(height) + ")");
    return S_OK;
  }
  HRESULT GetPicon(const char* path, DWORD flags, ZxrSurface* record, DWORD, DWORD) override {
    std::string name = path;
    name = name.substr(name.find_last_of('\\') + 1);
    log_->Add("GetPicon(" + name + "," + std::to_string(flags) + ")");
    if (name.rfind("cached", 0) != 0) return PICON_E_NONE;
    std::fill_n(record->bits, std::size_t(record->stride) * std::size_t(record->height), BYTE(0x77));
    return PICON_FROM_CACHE;
  }
  HRESULT NotSupportedC(DWORD) override { return E_NOTIMPL; }
  HRESULT CloseCache() override {
    log_->Add("CloseCache");
    return S_OK;
  }

 private:
  test::CallLog* log_;
};

// A bin showing "D:\Bin\" whose folders hold pictures named "bin*": it paints them with 0x55.
class PictureBin final : public BinBrowserPort {
 public:
  explicit PictureBin(test::CallLog* log) : log_(log) {}
  void InvalidateRect(const RECT&) override {}
  void InvalidateWindowRect(const RECT&) override {}
  void Compose() override {}
  void Present() override {}
  void HandleKey(int, int) override {}
  void HandleMessage(int, int, int) override {}
  void StartScan() override { log_->Add("bin.StartScan"); }
  std::string Folder() override { return folder_; }
  HRESULT SetFolder(const char* folder) override {
    log_->Add("bin.SetFolder(" + std::string(folder) + ")");
    folder_ = folder;
    return S_OK;
  }
  HRESULT GetSelectedItemPicture(ZxrSurface* record) override {
    log_->Add("bin.GetSelectedItemPicture");
    return Paint(record);
  }
  HRESULT GetItemPictureByName(const char* name, ZxrSurface* record) override {
    log_->Add("bin.GetItemPictureByName(" + std::string(name) + ")");
    return std::string(name).rfind("bin", 0) == 0 ? Paint(record) : E_FAIL;
  }

 private:
  static HRESULT Paint(ZxrSurface* record) {
    std::fill_n(record->bits, std::size_t(record->stride) * std::size_t(record->height), BYTE(0x55));
    return S_OK;
  }
  test::CallLog* log_;
  std::string folder_ = "D:\\Bin\\";
};

class ContentIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_ / "Pictures");
    for (const char* name : {"cached.bmp", "binned.bmp", "plain.bmp"}) std::ofstream(folder_ / "Pictures" / name) << "x";
  }

  // Runs the program with the bin above, and with the picon cache above or none.
  void RunProgram(const std::function<void(TellarionProgram&)>& steps, bool with_cache = true) {
    program_.Run(
        [&](TellarionProgram& program) {
          log_.Clear();
          steps(program);
        },
        with_cache ? test::RunningProgram::CacheMaker([this] { return new PatternCache(&log_); })
                   : test::RunningProgram::CacheMaker(),
        [this] { return std::make_unique<PictureBin>(&log_); });
  }

  std::string Picture(const char* name) { return program_.WinPath(folder_ / "Pictures" / name); }

  test::RunningProgram program_{"content-icons"};
  const fs::path& folder_ = program_.folder();
  test::CallLog log_;
};

struct Icon {
  int result = -1;
  std::vector<BYTE> pixels;
  LONG stride = 0;
};

Icon GetIcon(TellarionProgram& program, const std::string& path, int kind, LONG width = 96, LONG height = 72) {
  ZxrSurface record{nullptr, 1, width * 3, width, height};
  Icon icon;
  icon.result = program.GetContentIcon(path.c_str(), kind, &record);
  EXPECT_NE(record.bits, nullptr) << path;
  icon.stride = record.stride;
  if (record.bits != nullptr) {
    icon.pixels.assign(record.bits, record.bits + std::size_t(record.stride) * std::size_t(height));
    program.zxr()->FreeBuffer(record.bits);
  }
  return icon;
}

bool AllBytes(const Icon& icon, BYTE value) {
  return !icon.pixels.empty() && std::all_of(icon.pixels.begin(), icon.pixels.end(), [&](BYTE b) { return b == value; });
}

TEST_F(ContentIcons, TheCacheComesFirstThenTheBinThenADefault) {
  RunProgram([&](TellarionProgram& program) {
    const Icon cached = GetIcon(program, Picture("cached.bmp"), kContentPicture);
    EXPECT_EQ(cached.result, 0);
    EXPECT_TRUE(AllBytes(cached, 0x77));
    const std::string folder = tellarion::test::WinPath(folder_ / "Pictures") + "\\";
    EXPECT_EQ(log_.lines(), (std::vector<std::string>{"OpenCache(" + folder + ",96,72)", "GetPicon(cached.bmp,1)",
                                                      "CloseCache"}));

    // Not in the cache: the bin looks in the file's folder and then shows its own again.
    log_.Clear();
    const Icon binned = GetIcon(program, Picture("binned.bmp"), kContentPicture);
    EXPECT_EQ(binned.result, 1);
    EXPECT_TRUE(AllBytes(binned, 0x55));
    EXPECT_EQ(log_.lines(),
              (std::vector<std::string>{"OpenCache(" + folder + ",96,72)", "GetPicon(binned.bmp,1)",
                                        "bin.SetFolder(" + folder + ")", "bin.StartScan",
                                        "bin.GetItemPictureByName(binned.bmp)", "bin.SetFolder(D:\\Bin\\)",
                                        "bin.StartScan", "CloseCache"}));
    EXPECT_EQ(program.bin_browser()->Folder(), "D:\\Bin\\");

    // The selected bin item is asked directly, its path compared without case.
    log_.Clear();
    program.current_bin_item = 4;
    std::string upper = Picture("binned.bmp");
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    program.current_bin_item_path = upper;
    EXPECT_EQ(GetIcon(program, Picture("binned.bmp"), kContentPicture).result, 1);
    EXPECT_EQ(log_.lines()[2], "bin.GetSelectedItemPicture");
    // ... but not while an item is dragged in from outside.
    log_.Clear();
    program.item_drag().from_outside = true;
    EXPECT_EQ(GetIcon(program, Picture("binned.bmp"), kContentPicture).result, 1);
    EXPECT_EQ(log_.lines()[2], "bin.SetFolder(" + folder + ")");
    program.item_drag().from_outside = false;
    program.current_bin_item = -1;

    const Icon plain = GetIcon(program, Picture("plain.bmp"), kContentPicture);
    EXPECT_EQ(plain.result, 2);
    EXPECT_FALSE(AllBytes(plain, 0));
  });
}

TEST_F(ContentIcons, DefaultsFollowTheKindAndAMissingFileHasItsOwnPicture) {
  RunProgram(
      [&](TellarionProgram& program) {
        std::vector<std::vector<BYTE>> seen;
        for (int kind : {kContentPicture, kContentRecordedSound, kContentSound, kContentEffect}) {
          const Icon icon = GetIcon(program, Picture("plain.bmp"), kind);
          EXPECT_EQ(icon.result, 2) << kind;
          EXPECT_EQ(icon.stride, 96 * 3);
          EXPECT_EQ(std::find(seen.begin(), seen.end(), icon.pixels), seen.end()) << "kind " << kind;
          seen.push_back(icon.pixels);
        }
        // A missing file: the same picture whatever its kind (a red cross over the middle).
        const Icon missing_picture = GetIcon(program, Picture("gone.bmp"), kContentPicture);
        const Icon missing_sound = GetIcon(program, Picture("gone.wav"), kContentSound);
        EXPECT_EQ(missing_picture.result, 2);
        EXPECT_EQ(missing_sound.result, 2);
        EXPECT_EQ(missing_picture.pixels, missing_sound.pixels);
        EXPECT_EQ(program.GetLastResult(), S_OK);
        const BYTE* middle = &missing_picture.pixels[36 * 96 * 3 + 48 * 3];
        EXPECT_GT(int(middle[0]) + int(middle[1]) + int(middle[2]), 0);
        // A show's icon at the tile's size; the same picture brought to another size is resized.
        const Icon show = GetIcon(program, Picture("plain.bmp"), kContentShow, 64, 48);
        EXPECT_EQ(show.result, 2);
        EXPECT_EQ(show.pixels.size(), std::size_t(64 * 3 * 48));
        const Icon large = GetIcon(program, Picture("plain.bmp"), kContentShow, 96, 72);
        EXPECT_EQ(large.result, 2);
        EXPECT_EQ(large.pixels.size(), std::size_t(96 * 3 * 72));
      },
      false);
}

TEST_F(ContentIcons, AnOddWidthPictureIsReadAtItsRealRowLength) {
  // Left half red, right half blue; 33 pixels make rows padded to four bytes.
  test::WriteBmp24(folder_ / "Config" / "DefaultFileIcon96x72.bmp", 33, 24,
                   [](int x, int) { return x < 16 ? 0xFF0000u : 0x0000FFu; });
  RunProgram(
      [&](TellarionProgram& program) {
        const Icon icon = GetIcon(program, Picture("plain.bmp"), kContentEffect, 33, 24);
        ASSERT_EQ(icon.result, 2);
        ASSERT_EQ(icon.stride, 99);
        for (int y = 0; y < 24; ++y) {
          const BYTE* row = &icon.pixels[std::size_t(y) * 99];
          EXPECT_EQ(row[0] + row[1] + row[2], 0xFF) << "row " << y;
          EXPECT_EQ(std::vector<BYTE>(row, row + 3), std::vector<BYTE>(row + 3 * 15, row + 3 * 16)) << "row " << y;
          EXPECT_EQ(std::vector<BYTE>(row + 3 * 17, row + 3 * 18), std::vector<BYTE>(row + 3 * 32, row + 99))
              << "row " << y;
          EXPECT_NE(std::vector<BYTE>(row, row + 3), std::vector<BYTE>(row + 3 * 32, row + 99)) << "row " << y;
        }
      },
      false);
}

TEST_F(ContentIcons, WithoutAnyPictureTheRecordGetsABlankBuffer) {
  fs::remove_all(folder_ / "Config" / "DefaultFileIcon96x72.bmp");
  RunProgram(
      [&](TellarionProgram& program) {
        const Icon icon = GetIcon(program, Picture("plain.bmp"), kContentEffect);
        EXPECT_EQ(icon.result, 3);
        EXPECT_TRUE(AllBytes(icon, 0));
        EXPECT_TRUE(FAILED(program.GetLastResult()));
      },
      false);
}

}  // namespace
}  // namespace tellarion::app
