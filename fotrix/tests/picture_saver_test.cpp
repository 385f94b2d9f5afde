// Saving the final picture through the picture library: files read back by ImageMagick at their
// size and depth (lossless ones equal to the picture), numbered names, movies made from a still
// in the temporary folder, and a failed save that leaves the old file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ctlkit/com_ref.h"
#include "files/temp_file.h"
#include "fotrix_test_support.h"
#include "save_test_host.h"
#include "norv/test_support.h"
#include "saving/file_type_catalog.h"
#include "saving/picture_saver.h"
#include "win/com.h"
#include "win/registry.h"

namespace fotrix::test {
namespace {

namespace fs = std::filesystem;
using ctlkit::ComRef;

class PictureSaving : public SavingFixture {};

// Bits per pixel as the file's own header gives them (BMP and PNG).
int FileBits(const fs::path& path) {
  const std::string bytes = norv::test::file_text(path);
  // A BMP keeps its bit count at offset 28, low byte first.
  if (bytes.size() > 30 && bytes.compare(0, 2, "BM") == 0) return std::uint8_t(bytes[28]) | std::uint8_t(bytes[29]) << 8;
  if (bytes.size() > 26 && bytes.compare(1, 3, "PNG") == 0) {
    // Channels by PNG colour type; a palette (type 3) has one, and the types PNG does not define
    // have 0. A file of bit depth 8 and type 2 gives 8 * 3 = 24.
    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    const int type = std::uint8_t(bytes[25]);
    return type < 7 ? std::uint8_t(bytes[24]) * channels[type] : 0;
  }
  return 0;
}

TEST_F(PictureSaving, FilesReadBackAtTheirSizeAndDepth) {
  const struct {
    const char* type;
    int depth;
    int file_bits;  // 0: not read from the header
    bool lossless;  // else a palette of at most 256 colours, or a JPEG
  } cases[] = {
      {"BMP", 24, 32, true},  // the bitmap format takes the 24-bit flag as 32 bits
      {"PNG", 24, 24, true}, {"TIF", 24, 0, true}, {"BMP", 8, 8, false}, {"TIF", 8, 0, false}, {"JPG", 24, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.depth));
    UseType(c.type);
    host_.depth = c.depth;
    // The depth is part of the name, so the two BMP and the two TIF saves do not overwrite each
    // other.
    const fs::path file = folder_ / (std::string("picture") + std::to_string(c.depth) + "." + c.type);
    ASSERT_TRUE(saver_.SaveFileAs(Win(file), host_.format.get()));
    EXPECT_EQ(Identify(file, "%w %h"), "64 48");
    if (c.file_bits != 0) {
      EXPECT_EQ(FileBits(file), c.file_bits);
    }
    if (c.lossless) {
      std::string rgb;
      ASSERT_EQ(norv::test::run_tool({"convert", file.string(), "-depth", "8", "rgb:-"}, &rgb), 0);
      const std::string expected = TopDownRgb(host_.picture, kWidth, kHeight);
      // Equal sizes must be certain first: std::mismatch below is given no end for the expected
      // bytes and would read past them.
      ASSERT_EQ(rgb.size(), expected.size());
      EXPECT_EQ(std::mismatch(rgb.begin(), rgb.end(), expected.begin()).first - rgb.begin(), std::ptrdiff_t(rgb.size()))
          << "first differing byte";
    } else if (c.depth == 8) {
      // The %k of ImageMagick is the number of different colours, so this holds whether or not the
      // file stores a palette.
      EXPECT_LE(std::stoi(Identify(file, "%k")), 256);
    }
  }
  EXPECT_TRUE(host_.errors.empty());
  EXPECT_EQ(host_.saved, 6);
  // Without a thread of saves of its own, a save stops what runs first.
  EXPECT_EQ(host_.aborts, 6);
}

TEST_F(PictureSaving, NothingIsWrittenWithoutAPictureANameOrAFormat) {
  UseType("BMP");
  const std::string file = Win(folder_ / "none.bmp");
  EXPECT_FALSE(saver_.SaveFileAs("", host_.format.get()));
  EXPECT_FALSE(saver_.SaveFileAs(file, nullptr));
  host_.picture.clear();
  EXPECT_FALSE(saver_.SaveFileAs(file, host_.format.get()));
  host_.picture = MakeFinalPicture(kWidth, kHeight);
  // A single byte less is enough for a refusal, since the header still promises the full last row.
  host_.picture.resize(host_.picture.size() - 1);  // rows shorter than the header says
  EXPECT_FALSE(saver_.SaveFileAs(file, host_.format.get()));
  host_.format.reset();
  EXPECT_FALSE(saver_.SavePicture());
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(PictureSaving, AFailedSaveLeavesTheOldFileAndNoOther) {
  UseType("BMP");
  const fs::path file = folder_ / "kept.bmp";
  norv::test::write_file(file, "the old picture");
  host_.shown = true;
  // The save is made to fail through its progress, which asks it to stop.
  host_.progress.stop = true;
  EXPECT_FALSE(saver_.SaveFileAs(Win(file), host_.format.get()));
  EXPECT_EQ(norv::test::file_text(file), "the old picture");
  // The old file is the only entry: no half-written or temporary file stays beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(host_.errors[0].first, HRESULT(0x800A0260));
  EXPECT_EQ(host_.errors[0].second, "Unable to save.\nPerhaps you should try a different filename.");
  EXPECT_EQ(host_.saved, 0);
  EXPECT_EQ(host_.notes, std::vector<SaveNote>{SaveNote::kSavingPicture});
}

TEST_F(PictureSaving, NumberedSavesTakeTheNextFreeName) {
  UseType("BMP");
  host_.each = true;
  // The extension gives way to that of the save type, so Beach.jpeg is tried as Beach.bmp, which
  // is free. Each save stores the name it used in the host, and the next one starts from there:
  // Beach(0002) is counted up to Beach(0003) and does not get a second number.
  host_.name = Win(folder_ / "Beach.jpeg");
  ASSERT_TRUE(saver_.SaveNumbered());
  EXPECT_EQ(host_.name, Win(folder_ / "Beach.bmp"));
  ASSERT_TRUE(saver_.SaveNumbered());
  EXPECT_EQ(host_.name, Win(folder_ / "Beach(0002).bmp"));
  ASSERT_TRUE(saver_.SaveNumbered());
  EXPECT_EQ(host_.name, Win(folder_ / "Beach(0003).bmp"));
  EXPECT_TRUE(fs::exists(folder_ / "Beach.bmp"));
  EXPECT_TRUE(fs::exists(folder_ / "Beach(0002).bmp"));
  // Saves of a sequence leave the sequence running.
  EXPECT_EQ(host_.aborts, 0);
}

TEST_F(PictureSaving, AStillSavedAsAMovieGoesThroughTheTemporaryFolder) {
  ASSERT_TRUE(norv::test::have_tool("ffprobe"));
  UseType("AVI");
  ASSERT_TRUE(IsMovieFormat(host_.format.get()));
  const fs::path work = norv::test::fresh_dir("movie_work");
  const fs::path previous = fs::current_path();
  // Run from an empty folder, so that a file written to a relative path would show up in it.
  fs::current_path(work);
  host_.name = Win(folder_ / "still.avi");
  // Not an ASSERT: that would leave the test before the current folder is put back, and later
  // tests would run in the wrong one.
  EXPECT_TRUE(saver_.SavePicture());
  fs::current_path(previous);
  EXPECT_TRUE(fs::is_empty(work));  // no "temp.avi" where the program runs
  EXPECT_FALSE(PathExists(TempFolderPath("FtxStill.avi")));
  std::string frames;
  ASSERT_EQ(norv::test::run_tool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                  "stream=nb_read_frames,width,height", "-of", "csv=p=0",
                                  (folder_ / "still.avi").string()},
                                 &frames),
            0);
  // ffprobe prints the fields in its own order, not the one asked for: width, height, then the
  // frames counted. One frame is the still.
  EXPECT_EQ(frames.substr(0, frames.find_first_of("\r\n")), "64,48,1");
  // The still and the movie are two writes, but the progress ends once for both.
  EXPECT_EQ(host_.progress.ended, 1);
}

TEST_F(PictureSaving, AMovieThatCannotBeWrittenIsAFailureAndLeavesNoStill) {
  UseType("AVI");
  // This folder is not created, so the movie has nowhere to go, while the still in the temporary
  // folder can be written.
  host_.name = Win(folder_ / "missing" / "still.avi");
  EXPECT_FALSE(saver_.SavePicture());
  EXPECT_EQ(host_.saved, 1);  // the still itself was written, the movie was not
  EXPECT_FALSE(PathExists(TempFolderPath("FtxStill.avi")));
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

TEST_F(PictureSaving, AMovieFileNeedsAMovieType) {
  UseType("BMP");
  // With a movie in the host both calls below are refused because the format is BMP; the .avi name
  // given to ExportPicture does not change that.
  host_.movie = TempFile::Create();
  host_.name = Win(folder_ / "clip.bmp");
  EXPECT_FALSE(saver_.SavePicture());
  EXPECT_FALSE(saver_.ExportPicture(Win(folder_ / "clip.avi"), host_.format.get()));
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(PictureSaving, ConvertedPicturesHaveTheAskedDepth) {
  // A depth of 24 stays 24 in the converted picture, unlike in a saved BMP file, where it becomes
  // 32.
  for (const int depth : {4, 8, 16, 24}) {
    ComRef<IPixvertImage2> picture(ConvertDib(host_.picture, depth, nullptr));
    ASSERT_TRUE(picture) << depth;
    SNorvBitMap* bitmap = nullptr;
    ASSERT_EQ(picture->GetSNorvBitMap(&bitmap), S_OK);
    EXPECT_EQ(bitmap->header->biWidth, kWidth);
    EXPECT_EQ(bitmap->header->biBitCount, depth == 16 ? 16 : depth) << depth;
  }
  EXPECT_EQ(ConvertDib({}, 8, nullptr), nullptr);
}

// The catalogue's 1-based filter entry of a type.
std::uint32_t EntryOf(FileTypeCatalog& catalog, const char* extension) {
  std::uint32_t index = 0;
  EXPECT_EQ(catalog.FindByExt(extension, &index), 0) << extension;
  // The catalogue counts from 0 and the dialog's filter from 1, so index 2 is entry 3.
  return index + 1;
}

TEST_F(PictureSaving, TheSaveCommandNeedsSomethingToSaveAndAnAnswer) {
  UseType("BMP");
  // The value 1 is S_FALSE, which SUCCEEDED would also accept, so the tests compare the exact
  // code. With nothing to save, the command returns before a dialog is shown.
  EXPECT_EQ(saver_.SaveCommand(), HRESULT(1));
  EXPECT_TRUE(host_.dialogs.empty());
  host_.raw_data = true;
  // The dialog's answer: the button, the file name and the 1-based filter entry.
  host_.dialog = {IDCANCEL, Win(folder_ / "cancelled.bmp"), 1};
  EXPECT_EQ(saver_.SaveCommand(), HRESULT(1));
  EXPECT_EQ(host_.dialogs, (std::vector<std::pair<bool, bool>>{{true, true}}));
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_EQ(host_.aborts, 1);
}

TEST_F(PictureSaving, TheChosenTypeBecomesTheSaveTypeAndTheNoteFollows) {
  UseType("BMP");
  host_.raw_data = true;
  host_.sound = TempFile::Create();
  norv::test::write_file(folder_ / "note", "RIFF note");
  ASSERT_TRUE(host_.sound->SetPath(Win(folder_ / "note")));
  // A note's name without an extension gets .wav, so this one is written as Beach.wav.
  host_.sound_name = Win(folder_ / "Beach");
  host_.dialog = {IDOK, Win(folder_ / "Beach.png"), EntryOf(catalog_, "PNG")};
  EXPECT_EQ(saver_.SaveCommand(), S_OK);
  EXPECT_EQ(host_.type, "PNG");
  EXPECT_EQ(Identify(folder_ / "Beach.png", "%m %w %h"), "PNG 64 48");
  EXPECT_EQ(norv::test::file_text(folder_ / "Beach.wav"), "RIFF note");
  EXPECT_EQ(host_.name, Win(folder_ / "Beach"));  // the note's name follows
  // A name given with its extension keeps it; a note that cannot be copied says so.
  host_.sound_name = Win(folder_ / "again.WAV");
  host_.dialog = {IDOK, Win(folder_ / "Beach2.png"), EntryOf(catalog_, "PNG")};
  EXPECT_EQ(saver_.SaveCommand(), S_OK);
  EXPECT_EQ(norv::test::file_text(folder_ / "again.WAV"), "RIFF note");
  host_.sound_name = Win(folder_ / "missing" / "note");
  // The picture is saved, so the command still succeeds; the failed note is told only by the
  // message. That there is just one message also shows that the two earlier notes were copied
  // without complaint.
  EXPECT_EQ(saver_.SaveCommand(), S_OK);
  EXPECT_EQ(host_.messages, std::vector<std::string>{"Error saving wave file."});
}

TEST_F(PictureSaving, AGivenPictureIsSavedInsteadOfTheFinalOne) {
  UseType("BMP");
  // Its size differs from the host's 64 x 48, so the file tells which picture was written.
  // raw_data is left unset: a given picture is reason enough to show the dialog.
  const std::vector<std::uint8_t> other = MakeFinalPicture(8, 4);
  host_.dialog = {IDOK, Win(folder_ / "other.bmp"), EntryOf(catalog_, "BMP")};
  EXPECT_EQ(saver_.SaveCommand(other), S_OK);
  EXPECT_EQ(host_.dialogs, (std::vector<std::pair<bool, bool>>{{true, false}}));
  EXPECT_EQ(Identify(folder_ / "other.bmp", "%w %h"), "8 4");
  EXPECT_EQ(host_.picture, MakeFinalPicture(kWidth, kHeight));
  // With nothing of its own to save, the final picture is used again afterwards.
  EXPECT_EQ(saver_.SaveCommand(), HRESULT(1));
}

TEST_F(PictureSaving, TheWallpaperEntryMakesABitmapTheDesktopRemembers) {
  UseType("JPG");
  host_.raw_data = true;
  const std::string wallpaper = Win(folder_ / "Desk.bmp");
  // One past the last type of the catalogue is the wallpaper entry.
  host_.dialog = {IDOK, wallpaper, catalog_.Count() + 1};
  EXPECT_EQ(saver_.SaveCommand(), S_OK);
  EXPECT_EQ(Identify(folder_ / "Desk.bmp", "%w %h"), "64 48");
  // The signature shows a real bitmap, although the save type is JPG.
  EXPECT_EQ(norv::test::file_text(folder_ / "Desk.bmp").substr(0, 2), "BM");
  EXPECT_EQ(host_.type, "JPG");  // the save type stays
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key), ERROR_SUCCESS);
  char value[MAX_PATH] = {};
  // One byte is held back so that the zeroed buffer still ends the string if the stored value
  // lacks its terminator.
  DWORD size = sizeof value - 1, type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "Wallpaper", nullptr, &type, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(std::string(value), wallpaper);
}

TEST_F(PictureSaving, AStillChosenForAMovieTypeIsWrittenInTheChosenType) {
  UseType("AVI");
  host_.raw_data = true;
  host_.dialog = {IDOK, Win(folder_ / "frame.png"), EntryOf(catalog_, "PNG")};
  EXPECT_EQ(saver_.SaveCommand(), S_OK);
  EXPECT_EQ(host_.dialogs, (std::vector<std::pair<bool, bool>>{{false, false}}));
  EXPECT_EQ(Identify(folder_ / "frame.png", "%m"), "PNG");
  // With a still type the choice would replace the save type; a movie type is kept and the choice
  // counts for this file alone.
  EXPECT_EQ(host_.type, "AVI");
}

}  // namespace
}  // namespace fotrix::test
