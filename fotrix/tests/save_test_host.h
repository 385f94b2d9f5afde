// A stand-in for the control in save tests: its final picture (a 64 x 48 picture whose pixels
// tell their place), settings and files, with what the saves told it recorded.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ctlkit/com_ref.h"
#include "files/path_parts.h"
#include "files/temp_file.h"
#include "pipeline/dib_rows.h"
#include "win/user.h"
#include "norv/test_support.h"
#include "fotrix_test_support.h"
#include "saving/file_type_catalog.h"
#include "saving/picture_saver.h"
#include "win/com.h"

namespace fotrix::test {

// Lets tests run a PictureSaver against a host made of plain fields and then study the result. A
// test sets the fields of TestHost, the host answers SaveHost calls from them, and it keeps counts
// and lists of what it is told. SavingFixture ties these together: the library is registered once
// per suite, the catalogue is built before each test, and UseType can only look up a type after
// that. The free functions make a known source picture and read files back through outside tools.
constexpr int kWidth = 64, kHeight = 48;

// Rounds a row of 3-byte pixels up to a multiple of 4, as DIB rows need: width 64 gives 192 with
// no padding, width 65 gives 195 and so 196.
inline std::size_t Stride(int width) { return (std::size_t(width) * 3 + 3) & ~std::size_t(3); }

// A 24-bit bottom-up picture whose pixels tell their place.
inline std::vector<std::uint8_t> MakeFinalPicture(int width, int height) {
  // The vector starts zeroed, so any padding at the row ends is zero. At 64 x 48 it holds 40 + 192
  // * 48 = 9256 bytes.
  std::vector<std::uint8_t> dib(sizeof(BITMAPINFOHEADER) + Stride(width) * height);
  const BITMAPINFOHEADER header = Dib24Header(width, height);
  std::memcpy(dib.data(), &header, sizeof header);
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = dib.data() + sizeof header + Stride(width) * row + x * 3;
      // No value wraps at 64 x 48: blue ends at 252, green at 235 and red at 66. In a wider
      // picture blue starts again at 0 in column 64.
      pixel[0] = std::uint8_t(x * 4);          // blue
      pixel[1] = std::uint8_t(row * 5);        // green
      pixel[2] = std::uint8_t(255 - x * 3);    // red
    }
  return dib;
}

// The picture's pixels top row first as RGB, as ImageMagick writes "rgb:".
inline std::string TopDownRgb(const std::vector<std::uint8_t>& dib, int width, int height) {
  std::string rgb;
  for (int y = 0; y < height; ++y) {
    // Row 0 in memory is the bottom one, so y = 0 of a 48-row picture reads row 47, where green is
    // 235. Padding is stepped over and not copied.
    const std::uint8_t* row = dib.data() + sizeof(BITMAPINFOHEADER) + Stride(width) * (height - 1 - y);
    for (int x = 0; x < width; ++x) rgb += {char(row[x * 3 + 2]), char(row[x * 3 + 1]), char(row[x * 3])};
  }
  return rgb;
}

inline std::string Identify(const std::filesystem::path& path, const char* format) {
  std::string out;
  EXPECT_EQ(norv::test::run_tool({"identify", "-format", format, path.string()}, &out), 0) << path;
  return out;
}

// "rate,frames" of the movie's video stream as ffprobe reads and counts them.
inline std::string ProbeMovie(const std::filesystem::path& path) {
  std::string out;
  EXPECT_EQ(norv::test::run_tool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                  "stream=nb_read_frames,r_frame_rate", "-of", "csv=p=0", path.string()},
                                 &out),
            0)
      << out;
  return out.substr(0, out.find_first_of("\r\n"));
}

// Expects an absolute path: /tmp/a.bmp becomes C:\tmp\a.bmp, while a relative one would come out
// relative to the current folder of drive C.
inline std::string Win(const std::filesystem::path& path) {
  std::string text = "C:" + path.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// A progress sink that stops the work at its first report.
class StoppingProgress final : public IFotrixProgress {
 public:
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are fixed and nothing is deleted here, because the object is a member of TestHost
  // and lives as long as the host.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT BeginProgress() override { return S_OK; }
  HRESULT EndProgress() override {
    ++ended;
    return S_OK;
  }
  HRESULT SetProgressState(LONG) override { return S_OK; }
  // Reports answer S_FALSE only once a test has set stop; by default they let the work go on.
  HRESULT UpdateProgress(ProgressInfo*) override { return stop ? S_FALSE : S_OK; }
  bool stop = false;
  int ended = 0;
};

class TestHost final : public SaveHost {
 public:
  std::span<const std::uint8_t> FinalPicture() const override { return picture; }
  int ImageBitDepth() const override { return depth; }
  bool SaveEachPicture() const override { return each; }
  bool UIShown() const override { return shown; }
  void UserAbort() override { ++aborts; }
  IFotrixProgress* Progress() override { return &progress; }
  void RaiseError(HRESULT code, const std::string& text) override { errors.push_back({code, text}); }
  void PictureSaved() override { ++saved; }
  void Note(SaveNote note, int) override { notes.push_back(note); }
  IPixvertFormat4* SaveFormat() override { return format.get(); }
  std::string SaveFileName() const override { return name; }
  std::string SaveFileType() const override { return type; }
  void SetSaveFileName(const std::string& text) override { name = text; }
  std::shared_ptr<TempFile> MovieFile() const override { return movie; }
  std::shared_ptr<TempFile> SoundFile() const override { return sound; }
  bool RawDataPresent() const override { return raw_data; }
  int SelectTypeByIndex(std::uint32_t index) override {
    // The old format is given up before the check, so a failed choice leaves format null but type
    // as it was.
    format.reset(catalog->GetFormat(index));
    if (!format) return 1;
    type = catalog->GetExt(index);
    return 0;
  }
  // Answers as the user chose in `dialog`: the path, the entry of the filter (1-based) and the
  // button.
  int RunSaveAsDialog(std::string& chosen, ctlkit::ComRef<IPixvertFormat4>& chosen_format, bool stills_only,
                      bool wallpaper) override {
    dialogs.push_back({stills_only, wallpaper});
    if (dialog.button != IDOK) return dialog.button;
    chosen = dialog.path;
    // The number is unsigned, so a dialog.entry of 0 wraps to the largest value and counts as past
    // the end. With 5 still types, entry 6 becomes index 5 and means the wallpaper entry if there
    // is one, else a cancel. Then chosen is already set but chosen_format is untouched.
    const std::uint32_t entry = dialog.entry - 1;
    if (entry >= (stills_only ? StillTypeCount(*catalog) : catalog->Count()))
      return wallpaper ? kWallpaperChosen : IDCANCEL;
    chosen_format.reset(catalog->GetFormat(entry));
    return IDOK;
  }
  bool AskSoundNoteName(std::string& chosen) override {
    if (sound_name.empty()) return false;
    chosen = sound_name;
    return true;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  struct DialogAnswer {
    int button = IDCANCEL;
    std::string path;
    std::uint32_t entry = 1;
  };
  FileTypeCatalog* catalog = nullptr;
  bool raw_data = false;
  DialogAnswer dialog;
  std::vector<std::pair<bool, bool>> dialogs;  // the filter flags each dialog had
  std::string sound_name;
  std::vector<std::string> messages;
  std::vector<std::uint8_t> picture = MakeFinalPicture(kWidth, kHeight);
  int depth = 24;
  bool each = false, shown = false;
  int aborts = 0, saved = 0;
  StoppingProgress progress;
  std::vector<std::pair<HRESULT, std::string>> errors;
  std::vector<SaveNote> notes;
  ctlkit::ComRef<IPixvertFormat4> format;
  std::string name, type;
  std::shared_ptr<TempFile> movie, sound;
};

// The picture library registered, its catalogue built, and a fresh folder for the files.
class SavingFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    RegisterPictureLibrary();
  }
  void SetUp() override {
    catalog_.Build("Windows Wallpaper");
    ASSERT_GT(catalog_.Count(), 0u);
    host_.catalog = &catalog_;
    folder_ = norv::test::fresh_dir("saves");
  }
  // The type's format as the save type of the host.
  void UseType(const char* extension) {
    std::uint32_t index = 0;
    // A failed ASSERT returns from UseType only; the calling test runs on unless it checks for
    // fatal failures itself.
    ASSERT_EQ(catalog_.FindByExt(extension, &index), 0) << extension;
    host_.format.reset(catalog_.GetFormat(index));
    ASSERT_TRUE(host_.format) << extension;
    host_.type = catalog_.GetExt(index);
  }

  FileTypeCatalog catalog_;
  TestHost host_;
  // Must stay below host_ and catalog_, as members are built in the order they are declared. The
  // catalogue is not yet built at this point; SetUp does that later.
  PictureSaver saver_{host_, catalog_};
  std::filesystem::path folder_;
};

}  // namespace fotrix::test
