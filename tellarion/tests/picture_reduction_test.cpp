// Re-encoding package pictures through the picture library: shrinking to the screen, the small
// gain rule for JPEG files, and the private folder the new files go to.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "norv/test_support.h"
#include "catalog/content_catalog.h"
#include "pixvert/ids.h"
#include "reduction/picture_reduction.h"
#include "win/com.h"
#include "win/file.h"
#include "win/module.h"

namespace {

using tellarion::catalog::PackageEntry;
using tellarion::reduction::GetJpegQuality;
using tellarion::reduction::PictureReduction;
using tellarion::reduction::PrivateTempFolder;
using tellarion::reduction::RecompressPicture;

using RegisterServer = HRESULT (*)();

// The host path of a Windows path on drive C:, which stands for the root.
std::string host(std::string path) {
  // "C:\tmp\a.jpg" becomes "/tmp/a.jpg". A path without a drive letter keeps its start and only
  // has its backslashes turned.
  if (path.size() >= 2 && path[1] == ':') path.erase(0, 2);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// Gives each test a live picture manager from the freshly registered library and a
// PictureReduction wired to it and to a private temporary folder. Tests change the quality
// settings on reduction_ and pass it to the functions under test; the fixture is built anew for
// each test, so such changes do not carry over.
class PictureReductionTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!norv::test::have_tool("convert") || !norv::test::have_tool("identify") || !norv::test::have_tool("cjpeg"))
      GTEST_SKIP() << "ImageMagick and cjpeg are needed to make and measure the pictures";
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // TearDown also runs after a skip or a failure in SetUp, so this flag keeps CoUninitialize
    // paired with a CoInitialize that succeeded.
    com_ = true;
    HMODULE library = LoadLibraryA((norv::test::bin_dir() / "pixvert2.so").string().c_str());
    ASSERT_NE(library, nullptr);
    // The class must be registered before CoCreateInstance can find it, so the library's own
    // registration entry is called by hand first.
    auto entry = reinterpret_cast<RegisterServer>(GetProcAddress(library, "DllRegisterServer"));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry(), S_OK);
    // The library stays loaded: it is created next, and a library unloaded and loaded again within
    // one process leaves its thread-local storage behind for the leak checker.
    ASSERT_EQ(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager,
                               reinterpret_cast<void**>(&manager_)),
              S_OK);
    reduction_.manager = manager_;
    // Only the address is stored. temp_ is declared before reduction_ and is therefore destroyed
    // after it.
    reduction_.temp = &temp_;
  }
  void TearDown() override {
    // The manager has to be released while COM is still initialized. It is null when SetUp stopped
    // early.
    if (manager_ != nullptr) manager_->Release();
    if (com_) CoUninitialize();
  }

  // The extra arguments go between the generated picture and the output path, where ImageMagick
  // applies them to the picture before writing it. The extension of the name chooses the format.
  std::string picture(const std::string& name, const std::string& size, const std::vector<std::string>& extra = {}) {
    const auto path = (folder_ / name).string();
    std::vector<std::string> argv = {"convert", "-size", size, "plasma:red-blue", "-seed", "7"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(path);
    EXPECT_EQ(norv::test::run_tool(argv), 0);
    return path;
  }
  // The exit code is not checked here: a failed run does not give the text the caller compares
  // with, so the comparison reports it.
  std::string dimensions(const std::string& path) {
    std::string out;
    norv::test::run_tool({"identify", "-format", "%wx%h", path}, &out);
    return out;
  }
  // Builds the entry a picture has before it is reduced: source and package name still carry the
  // original extension, and size is the length on disk. The file must exist, since file_size
  // throws otherwise.
  PackageEntry entry(const std::string& path, bool fit) {
    PackageEntry e;
    e.source_name = std::filesystem::path(path).filename().string();
    e.source_path = path;
    e.package_name = "\\Pictures\\" + e.source_name;
    e.size = static_cast<std::uint32_t>(std::filesystem::file_size(path));
    e.fit_to_screen = fit;
    return e;
  }

  std::filesystem::path folder_ = norv::test::fresh_dir("pictures");
  PrivateTempFolder temp_;
  IPixvertManager* manager_ = nullptr;
  PictureReduction reduction_;
  bool com_ = false;
};

TEST_F(PictureReductionTest, PngBecomesAJpegShrunkToTheScreenWhenTheShowScalesIt) {
  const std::string png = picture("big.png", "1280x960");
  for (bool fit : {true, false}) {
    SCOPED_TRACE(fit);
    // A fresh entry for each round, because a successful RecompressPicture rewrites its names and
    // its size.
    PackageEntry e = entry(png, fit);
    std::int64_t change = 0;
    ASSERT_EQ(RecompressPicture(reduction_, e, &change), S_OK);
    EXPECT_EQ(e.package_name, "\\Pictures\\big.jpg");
    EXPECT_NE(e.source_path, png);
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(e.source_path.rfind(temp_.path(), 0), 0u) << e.source_path;  // never beside the source
    EXPECT_EQ(e.size, std::filesystem::file_size(host(e.source_path)));
    // Both sizes are widened to signed values first; an unsigned subtraction would wrap whenever
    // the new file is the smaller one.
    EXPECT_EQ(change, std::int64_t(e.size) - std::int64_t(std::filesystem::file_size(png)));
    // 1280x960 and 640x480 have the same proportions, so the shrunk picture fills the screen size
    // exactly.
    EXPECT_EQ(dimensions(host(e.source_path)), fit ? "640x480" : "1280x960");
  }
  EXPECT_TRUE(std::filesystem::exists(png));
}

TEST_F(PictureReductionTest, LowQualityJpegsStayAndHighQualityOnesAreReencoded) {
  const std::string ppm = picture("p.ppm", "320x240");
  auto jpeg = [&](int quality) {
    auto file = folder_ / "q";
    file += std::to_string(quality) + ".jpg";
    const std::string out = file.string();
    EXPECT_EQ(norv::test::run_tool({"cjpeg", "-quality", std::to_string(quality), "-outfile", out, ppm}), 0);
    return out;
  };
  // A JPEG is encoded again only if the wanted quality is small enough against its own; the limit
  // seen here is a ratio of 0.8.
  reduction_.picture_quality = 75;
  const std::string q90 = jpeg(90), q97 = jpeg(97);
  EXPECT_EQ(GetJpegQuality(reduction_, q90), 91);
  PackageEntry kept = entry(q90, false);
  // The failure code means "keep the original": the entry must come back untouched. The null shows
  // that the size change is optional.
  EXPECT_EQ(RecompressPicture(reduction_, kept, nullptr), E_FAIL);  // 75 / 91 is above 0.8
  EXPECT_EQ(kept.source_path, q90);
  EXPECT_EQ(kept.package_name, "\\Pictures\\q90.jpg");

  PackageEntry redone = entry(q97, false);
  // Quality 97 is estimated as 98, and 75 / 98 is about 0.77, below the limit, so this one is
  // encoded again.
  ASSERT_EQ(RecompressPicture(reduction_, redone, nullptr), S_OK);
  EXPECT_NE(redone.source_path, q97);
  EXPECT_LT(redone.size, std::filesystem::file_size(q97));

  // The same q90 file that was kept above is now encoded, because the flag overrides the ratio
  // rule.
  reduction_.force_recompression = true;
  PackageEntry forced = entry(q90, false);
  EXPECT_EQ(RecompressPicture(reduction_, forced, nullptr), S_OK);
}

TEST_F(PictureReductionTest, MeasuringByReencodingScalesThePictureQuality) {
  const std::string ppm = picture("m.ppm", "200x150");
  const auto out = (folder_ / "m.jpg").string();
  ASSERT_EQ(norv::test::run_tool({"cjpeg", "-quality", "75", "-outfile", out, ppm}), 0);
  reduction_.measure_by_reencoding = true;
  // The tolerance is wide because the value comes from comparing file lengths, not from the
  // tables, and cjpeg wrote the original.
  reduction_.picture_quality = 75;
  // The same quality re-encoded has about the same length.
  EXPECT_NEAR(GetJpegQuality(reduction_, out), 75, 8);
  // Unlike EstimateJpegQuality, which answers 100 for a missing file, a failed measurement gives
  // back picture_quality.
  EXPECT_EQ(GetJpegQuality(reduction_, (folder_ / "none.jpg").string()), 75);  // failure: the quality asked
  EXPECT_EQ(GetJpegQuality(reduction_, ppm), 100);                           // not named as a JPEG
}

// Pictures in the file table: the picture library decides what a picture is, and the estimate
// follows the JPEG quality rule.
TEST_F(PictureReductionTest, CatalogSortsPicturesThroughTheLibraryAndEstimatesThem) {
  const std::string ppm = picture("e.ppm", "320x240");
  const auto jpeg = (folder_ / "q90.jpg").string();
  ASSERT_EQ(norv::test::run_tool({"cjpeg", "-quality", "90", "-outfile", jpeg, ppm}), 0);
  // The BMP translator reads the 40-byte information header that BMP3 files carry.
  ASSERT_EQ(norv::test::run_tool({"convert", ppm, "-type", "TrueColor", "BMP3:" + (folder_ / "e.bmp").string()}), 0);
  std::ofstream(folder_ / "fake.png", std::ios::binary) << "not a picture at all";
  tellarion::catalog::ContentCatalog catalog((folder_ / "program").string() + "/");
  // The pictures lie in the folder of this show path, which is how the bare names given to AddFile
  // below can be found. The show file itself is not created here.
  catalog.ResetTable((folder_ / "show.tlv").string(), 3, manager_, true);
  catalog.SetPictureReduction(reduction_);
  ASSERT_TRUE(catalog.AddFile("q90.jpg", false, false, 100, 75));
  ASSERT_TRUE(catalog.AddFile("e.bmp", false, false, 100, 75));
  ASSERT_TRUE(catalog.AddFile("fake.png", false, false, 100, 75));
  ASSERT_EQ(catalog.used_count(), 3u);
  // Entries are numbered in the order they were added.
  const auto* j = catalog.GetEntry(0);
  const auto* b = catalog.GetEntry(1);
  const auto* f = catalog.GetEntry(2);
  EXPECT_EQ(j->kind, tellarion::catalog::kKindPicture);
  EXPECT_EQ(j->package_name, "\\Pictures\\q90.jpg");
  // The product comes before the division, since 75 / 91 alone is 0 in integers. A file of 9100
  // bytes would be estimated at 7500.
  EXPECT_EQ(j->compressed_size, j->size * 75u / 91u);  // 75 / 91 of the file
  EXPECT_EQ(b->kind, tellarion::catalog::kKindPicture);
  EXPECT_EQ(b->compressed_size, b->size / 15);  // not a JPEG: a fifteenth at quality 75
  EXPECT_EQ(f->kind, tellarion::catalog::kKindOther);  // the library knows ".png" but cannot open it
  // A file that is not accepted as a picture goes to the package root instead of \Pictures, and
  // its estimate is its full size.
  EXPECT_EQ(f->package_name, "\\fake.png");
  EXPECT_EQ(f->compressed_size, f->size);
}

TEST(PrivateTempFolderTest, GivesOutDistinctNamesAndRemovesEverything) {
  // Declared outside the inner block so that the names can still be checked after temp has been
  // destroyed.
  std::string folder, first, second;
  {
    PrivateTempFolder temp;
    // No call to Create comes first: asking for a name is enough to have the folder in place, as
    // the CreateFileA below needs it.
    first = temp.NewFileName("a", ".jpg");
    second = temp.NewFileName("a", ".jpg");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    folder = temp.path();
    // CREATE_NEW fails on an existing file, so this also shows that the name was free. It leaves a
    // file behind, so the destructor has to empty the folder before it can remove it.
    const HANDLE file = CreateFileA(first.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    PrivateTempFolder other;
    ASSERT_TRUE(other.Create());
    // Two objects alive at the same time must not share a folder, or the first one destroyed would
    // delete the other's files.
    EXPECT_NE(other.path(), folder);
    // Other users cannot look into it.
    std::string host = folder.substr(2);
    std::replace(host.begin(), host.end(), '\\', '/');
    // The comparison is exact: any group or other permission bit makes it fail.
    EXPECT_EQ(std::filesystem::status(host).permissions(), std::filesystem::perms::owner_all) << host;
  }
  // The file made above and the folder itself must both be gone once temp has left its block.
  EXPECT_EQ(GetFileAttributesA(first.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
