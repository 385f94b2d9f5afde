// The snapshot pad, headless: snaps filed as raw and snap files, reprocessing and reopening, the
// thumbnails' sizes and places, deleting, save runs, listing a folder, and the pad's windows,
// browser and panel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "binsrv/key_window_record.h"
#include "files/whole_file.h"
#include "fotrix_test_support.h"
#include "snap_pad_fakes.h"
#include "norv/test_support.h"
#include "pad/pad_files.h"
#include "pad/snap_file.h"
#include "pad/snap_pad.h"
#include "win/com.h"
#include "win/message.h"
#include "win/module.h"
#include "win/user.h"

namespace fotrix {
namespace {

namespace fs = std::filesystem;

using test::FakeControl;
using test::Picture;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kYes;

// Runs the pad on a real folder against a fake control. Each test gets a fresh install folder, in
// which the pad keeps raw files named by four hex digits and snap files that add four more for the
// variant. A picture arrives through two calls, FilePicture and then PictureHandled. The same pair
// delivers the picture of a reopened snap, and that is what moves a save run to its next snap.
// Results are read from the folder, from the pad's own list and from what the fake recorded.
class SnapPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration runs before every test, in processes of their own, and a failure names the
    // server that caused it.
    for (const char* server : {"binsrv2.so", "../tests/rvx_test_look.so", "ctlkit2.so", "pixvert2.so"})
      ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                      (norv::test::bin_dir() / server).string()}),
                0)
          << server;
    // S_OK and not S_FALSE: the latter would mean that COM was already initialised on this thread,
    // for instance by a test that did not balance its call.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    install_ = norv::test::fresh_dir("snap_pad");
  }
  // Pads are locals of the test bodies and are gone by now. A pad kept as a fixture member would
  // be destroyed after COM has been shut down.
  void TearDown() override { CoUninitialize(); }

  std::string Install() const { return install_.string() + "/"; }
  fs::path PadFolder() const { return install_ / "snappad"; }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(PadFolder())) names.push_back(entry.path().filename().string());
    // A directory iterator gives no particular order, so the names are sorted before they are
    // compared with a list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // A new picture reaching the control's picture handler.
  static void Snap(SnapPad& pad, int width = 640, int height = 480) {
    // Both calls are needed for one round. Tests that reopen or save look at the outcome once the
    // second has returned.
    pad.FilePicture(Picture(width, height));
    pad.PictureHandled();
  }
  // The entry is used without a check, so the id has to be one that the pad lists.
  static std::string Caption(SnapPad& pad, LONG id) { return pad.entries()->Find(id)->caption; }
  static LONG IdOf(SnapPad& pad, const std::string& name) {
    for (const auto& snap : pad.Snaps())
      if (snap.file_name == name) return snap.id;
    // An unknown name gives -1, which matches no snap.
    return -1;
  }

  // Not constant: the save-as test gives each of its cases a new folder.
  fs::path install_;
  FakeControl control_;
};

TEST_F(SnapPadTest, FilesSnapsReprocessingsAndReopensWithoutAddingOne) {
  SnapPad pad(nullptr, control_, Install());
  // Constructing the pad is enough to create its folder; no window is needed.
  EXPECT_TRUE(fs::is_directory(PadFolder()));
  EXPECT_TRUE(pad.Snaps().empty());

  Snap(pad);
  EXPECT_EQ(Files(), (std::vector<std::string>{"S0000.fud", "S00000000.spd"}));
  // Variant 0 is shown by the frame's number alone. The next variant, S00000001, splits into 0000
  // and 0001 and reads "0.1".
  EXPECT_EQ(Caption(pad, IdOf(pad, "S00000000.spd")), "0");

  // The same raw frame processed again is its next variant.
  Snap(pad);
  EXPECT_EQ(Files(), (std::vector<std::string>{"S0000.fud", "S00000000.spd", "S00000001.spd"}));
  const LONG second = IdOf(pad, "S00000001.spd");
  EXPECT_EQ(Caption(pad, second), "0.1");
  // Two snaps, but one request for a raw file: the second snap shares the frame of the first.
  EXPECT_EQ(control_.raw_files.size(), 1u);

  // Reopening processes the raw frame again with the snap's settings; its picture is not added.
  pad.Reopen(second);
  EXPECT_EQ(control_.adjust_pages, 1);
  ASSERT_EQ(control_.loaded.size(), 1u);
  // The text that the fake wrote for its first raw file, so the block came from disk and belongs
  // to the right frame.
  EXPECT_EQ(control_.loaded[0], "raw frame 1");
  ASSERT_EQ(control_.applied.size(), 1u);
  EXPECT_EQ(control_.applied[0].brightness, 7);
  EXPECT_EQ(control_.applied[0].crop_left, 12);
  // Stays off between reopening and the arrival of the picture. Without it the reprocessed picture
  // would be filed as one more variant.
  EXPECT_FALSE(pad.accepts_new_snaps());
  Snap(pad);
  EXPECT_EQ(Files().size(), 3u);
  // The flag holds for one picture only; the next one from the control is filed again.
  EXPECT_TRUE(pad.accepts_new_snaps());

  // The pad opened again lists what the folder holds.
  SnapPad again(nullptr, control_, Install());
  // The second pad got no pictures of its own, so its two entries can only come from the files.
  EXPECT_EQ(again.Snaps().size(), 2u);
}

TEST_F(SnapPadTest, ANewRawFileTakesAFreeNumberWhenTheHighestIsTaken) {
  fs::create_directories(PadFolder());
  // FFFF is the last number that four hex digits can hold. Counting on from the highest name would
  // leave the range, so the search has to come back to 0000.
  norv::test::write_file(PadFolder() / "SFFFF.fud", "raw");
  SnapPad pad(nullptr, control_, Install());
  Snap(pad);
  EXPECT_EQ(Files(), (std::vector<std::string>{"S0000.fud", "S00000000.spd", "SFFFF.fud"}));
}

// The power preview names a new snap's raw file and writes it through its own device; the
// snap follows as variant 0 of that number without a second raw file, and when the preview's
// write failed the pad writes the raw file itself rather than keep a snap it could not reopen.
TEST_F(SnapPadTest, ARawFileNamedForThePowerPreviewIsWrittenOnceWhateverItsWriteDid) {
  SnapPad pad(nullptr, control_, Install());
  // Both passes use the same pad, so the first is given number 0000 and the second 0001.
  for (const bool preview_wrote : {true, false}) {
    SCOPED_TRACE(preview_wrote);
    // Makes the count below belong to this pass alone.
    control_.raw_files.clear();
    const std::optional<std::string> named = pad.NewRawFileName();
    ASSERT_TRUE(named);
    // The next picture takes the variant after this one, so -1 makes it variant 0.
    pad.set_current_variant(-1);
    // Set in both passes, although in the second no file has been written. The pad has to look at
    // the disk and not rely on this flag.
    pad.set_raw_file_saved(true);
    if (preview_wrote) {
      ASSERT_TRUE(WriteFileReplacing(*named, "raw frame of the preview"));
    }
    Snap(pad);
    EXPECT_EQ(control_.raw_files.size(), preview_wrote ? 0u : 1u);
  }
  // The folder looks the same for both passes: each snap has its raw file, whoever wrote it.
  EXPECT_EQ(Files(), (std::vector<std::string>{"S0000.fud", "S00000000.spd", "S0001.fud", "S00010000.spd"}));
}

TEST_F(SnapPadTest, ThumbnailsKeepThePictureShapeCentredOnGrey) {
  const struct {
    int width, height;
    int x, y, shown_width, shown_height;
  } cases[] = {
      {640, 480, 0, 0, 128, 96},
      {480, 640, 28, 0, 72, 96},
      {1000, 200, 0, 35, 128, 25},
  };
  SnapPad pad(nullptr, control_, Install());
  for (const auto& c : cases) {
    const std::string path = PadFolder().string() + "/" + std::to_string(c.width) + ".spd";
    // Writes straight to a given path, so the name need not follow the pad's pattern and the
    // picture does not become a listed snap.
    ASSERT_TRUE(pad.WriteSnapFile(Picture(c.width, c.height), path, SnapSettingsRecord{}));
    const std::string bytes = norv::test::file_text(path);
    ASSERT_EQ(bytes.size(), kSnapFileBytes);
    int first_x = -1, last_x = -1, first_y = -1, last_y = -1;
    for (int y = 0; y < kThumbnailHeight; ++y)
      for (int x = 0; x < kThumbnailWidth; ++x) {
        // Pixels start after 54 bytes of headers. A row of 128 pixels takes 384 bytes, a multiple
        // of four, so no padding has to be skipped.
        const auto* pixel = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 54 + (y * kThumbnailWidth + x) * 3;
        const bool grey = pixel[0] == kThumbnailGrey && pixel[1] == kThumbnailGrey && pixel[2] == kThumbnailGrey;
        // What is not grey belongs to the picture, and the lines below grow a box around it. This
        // works because the test colour is far enough from the background to survive the scaler's
        // rounding.
        if (grey) continue;
        // The scaler's rounding may move a channel by one.
        EXPECT_NEAR(pixel[2], kRed, 1) << c.width << " at " << x << ", " << y;
        // The left edge needs a minimum over the rows, while rows come in rising order, so the
        // first and last ones seen are the top and bottom of the box.
        if (first_x < 0 || x < first_x) first_x = x;
        last_x = std::max(last_x, x);
        if (first_y < 0) first_y = y;
        last_y = y;
      }
    EXPECT_EQ(first_x, c.x) << c.width;
    // Rows are counted as they lie in the file. For 1000x200, 96 - 25 = 71 grey rows remain; 35
    // come before the picture and 36 after it.
    EXPECT_EQ(first_y, c.y) << c.width;
    EXPECT_EQ(last_x - first_x + 1, c.shown_width) << c.width;
    EXPECT_EQ(last_y - first_y + 1, c.shown_height) << c.width;
  }
}

TEST_F(SnapPadTest, SnapFilesReadAsBitmapsElsewhereAndKeepTheirSettings) {
  SnapPad pad(nullptr, control_, Install());
  Snap(pad);
  const std::string path = (PadFolder() / "S00000000.spd").string();
  // These checks are skipped where ImageMagick is not installed. The Python check further down
  // always runs.
  if (norv::test::have_tool("identify")) {
    // The record after the pixels is outside the bitmap's counted length, which ImageMagick
    // reads past with a warning (and a failing exit status): its answer is what counts.
    std::string shape;
    norv::test::run_tool({"identify", "-format", "%w %h %z %[channels]", "BMP:" + path}, &shape);
    EXPECT_EQ(shape, "128 96 8 srgb");
    std::string centre;
    norv::test::run_tool({"convert", "BMP:" + path, "-crop", "1x1+64+48", "-depth", "8", "txt:-"}, &centre);
    // The colour is printed as red, green, blue: 0xF0 is 240, 0x80 is 128 and 0x10 is 16. The file
    // stores them the other way round.
    EXPECT_NE(centre.find("(240,128,16)"), std::string::npos) << centre;
  }
  // The settings record, read by a reader of its own from the file's last 80 bytes.
  const std::string reader =
      "import struct,sys\n"
      "data=open(sys.argv[1],'rb').read()[-80:]\n"
      "v=struct.unpack('<9i14h4i',data)\n"
      "print(v[0],v[9+6],v[9+7],v[9+11],v[9+12],v[9+3],v[23],v[24],v[25],v[26])\n";
  // The reader's indexes follow the record: nine ints come first, so 9 + 3 is the left crop and 9
  // + 6 the picture's width. After fourteen shorts the handles begin at 9 + 14 = 23.
  std::string fields;
  ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c", reader, path}, &fields), 0);
  EXPECT_EQ(fields, "7 640 480 24 1 12 4 82 204 82\n");
}

TEST_F(SnapPadTest, DeletingTheLastSnapOfARawFrameDeletesTheFrame) {
  SnapPad pad(nullptr, control_, Install());
  Snap(pad);
  Snap(pad);             // S00000001.spd
  // Tells the pad that the current frame has no raw file yet, as after a new exposure. The next
  // picture then opens number 0001 instead of becoming variant 2.
  pad.set_raw_file_saved(false);
  Snap(pad);             // S0001.fud, S00010000.spd
  // Two raw files and three snaps.
  ASSERT_EQ(Files().size(), 5u);

  pad.Select(IdOf(pad, "S00000000.spd"), true);
  // The result counts the snaps that could not be deleted, so 0 means that all went.
  EXPECT_EQ(pad.DeleteSelected(), 0);
  // S0000.fud has to stay, because S00000001.spd still needs it for reopening.
  EXPECT_EQ(Files(), (std::vector<std::string>{"S0000.fud", "S00000001.spd", "S0001.fud", "S00010000.spd"}));

  pad.Select(IdOf(pad, "S00000001.spd"), true);
  pad.Select(IdOf(pad, "S00010000.spd"), true);
  EXPECT_EQ(pad.DeleteSelected(), 0);
  // This time both frames lose their last snap in one call, and both raw files go as well.
  EXPECT_TRUE(Files().empty());
  EXPECT_TRUE(pad.Snaps().empty());
}

TEST_F(SnapPadTest, ASnapWhoseFileStaysKeepsItsPlace) {
  SnapPad pad(nullptr, control_, Install());
  Snap(pad);
  Snap(pad);
  // Removing the file behind the pad's back makes the deletion of this snap fail, while the other
  // one still succeeds.
  fs::remove(PadFolder() / "S00000000.spd");
  const LONG gone = IdOf(pad, "S00000000.spd");
  pad.Select(gone, true);
  pad.Select(IdOf(pad, "S00000001.spd"), true);
  EXPECT_EQ(pad.DeleteSelected(), 1);
  ASSERT_EQ(pad.Snaps().size(), 1u);
  EXPECT_EQ(pad.Snaps()[0].id, gone);
  // The snap stays selected, so the user sees which one was left and can try again.
  EXPECT_TRUE(pad.Snaps()[0].selected);
  // The raw frame stays while a snap of it is listed.
  EXPECT_EQ(Files(), (std::vector<std::string>{"S0000.fud"}));
}

TEST_F(SnapPadTest, QuickSaveNamesCountPastTakenOnes) {
  const struct {
    std::vector<std::string> taken;
    const char* expected;
  } cases[] = {
      {{}, "261216033000.BMP"},
      {{"261216033000.BMP"}, "2612160330000.BMP"},
      {{"261216033000.BMP", "2612160330000.BMP"}, "2612160330001.BMP"},
  };
  // The plain stamp is tried first. If it is taken, a counter from 0 is added before the
  // extension: 261216033000 becomes 2612160330000 and then 2612160330001.
  for (const auto& c : cases) {
    const auto name = QuickSaveName("261216033000", ".BMP", [&](const std::string& candidate) {
      return std::find(c.taken.begin(), c.taken.end(), candidate) != c.taken.end();
    });
    EXPECT_EQ(name, c.expected);
  }
  // With every candidate taken the search has to end and return nothing, not go on for ever.
  EXPECT_EQ(QuickSaveName("x", ".BMP", [](const std::string&) { return true; }), std::nullopt);
}

TEST_F(SnapPadTest, AQuickSaveRunSavesEverySelectedSnapInTurn) {
  SnapPad pad(nullptr, control_, Install());
  Snap(pad);
  Snap(pad);
  Snap(pad);
  pad.Select(IdOf(pad, "S00000000.spd"), true);
  // The middle snap is left out, so the run has to follow the selection and not simply the list.
  pad.Select(IdOf(pad, "S00000002.spd"), true);
  pad.OnCommand(SnapPad::kQuickSave);
  // The command only loads the first raw frame. Saving waits until its processed picture arrives.
  ASSERT_EQ(control_.loaded.size(), 1u);
  EXPECT_TRUE(pad.saving());
  Snap(pad);  // the first one's picture
  ASSERT_EQ(control_.quick_saves.size(), 1u);
  // A time stamp of twelve digits and the save type.
  const std::string& saved = control_.quick_saves[0];
  // Twelve digits and the four characters of ".BMP".
  EXPECT_EQ(saved.size(), 16u) << saved;
  EXPECT_TRUE(std::all_of(saved.begin(), saved.begin() + 12, [](char c) { return c >= '0' && c <= '9'; })) << saved;
  EXPECT_TRUE(saved.ends_with(".BMP")) << saved;
  // The same round that saved the first picture has already loaded the second frame.
  EXPECT_EQ(control_.loaded.size(), 2u);
  Snap(pad);  // the second one's
  EXPECT_EQ(control_.quick_saves.size(), 2u);
  EXPECT_FALSE(pad.saving());
  // One raw file and three snaps, as before the run.
  EXPECT_EQ(Files().size(), 4u);  // nothing reopened was added
  // A finished run must release the pad; otherwise its controls would stay disabled.
  EXPECT_EQ(control_.busy_changes.back(), false);
}

TEST_F(SnapPadTest, ASaveAsRunAsksWhetherToGoOnAfterACancelOrAFailure) {
  // A result of 0 means saved, 1 that the user cancelled, and 5 is an example of a failure. The
  // last two ask different questions.
  const struct {
    int save_result;
    int answer;
    const char* question;
    bool goes_on;
  } cases[] = {
      {0, kYes, nullptr, true},
      {1, kYes, SnapPad::kContinueQuestion, true},
      {1, SnapPad::kAnswerCancel, SnapPad::kContinueQuestion, false},
      {5, SnapPad::kAnswerCancel, SnapPad::kSaveErrorQuestion, false},
  };
  for (const auto& c : cases) {
    install_ = norv::test::fresh_dir("snap_pad_save_as");
    // A new fake for each case, since the counts and questions below start from nothing.
    control_ = FakeControl{};
    SnapPad pad(nullptr, control_, Install());
    Snap(pad);
    Snap(pad);
    for (const auto& snap : pad.Snaps()) pad.Select(snap.id, true);
    pad.OnCommand(SnapPad::kSaveAs);
    // Queued after the command, which is early enough: the fake is asked to save when the picture
    // arrives in the next step.
    control_.save_as_results = {c.save_result};
    control_.answers = {c.answer};
    Snap(pad);
    EXPECT_EQ(control_.save_as_calls, 1);
    // The first case queues an answer too, but it must remain unused because a saved picture
    // raises no question.
    EXPECT_EQ(control_.questions, c.question ? std::vector<std::string>{c.question} : std::vector<std::string>{});
    EXPECT_EQ(pad.saving(), c.goes_on) << c.save_result;
    // Going on means that the second snap's frame has been loaded already; stopping leaves it at
    // the first.
    EXPECT_EQ(control_.loaded.size(), c.goes_on ? 2u : 1u);
  }
}

TEST_F(SnapPadTest, DeleteAsksFirstAndACancelKeepsEverything) {
  SnapPad pad(nullptr, control_, Install());
  Snap(pad);
  pad.Select(pad.Snaps()[0].id, true);
  // One answer for two commands. The first takes the cancel, and the second finds the queue empty
  // and gets a yes.
  control_.answers = {SnapPad::kAnswerCancel};
  pad.OnCommand(SnapPad::kDelete);
  EXPECT_EQ(control_.questions, std::vector<std::string>{SnapPad::kDeleteQuestion});
  EXPECT_EQ(Files().size(), 2u);
  pad.OnCommand(SnapPad::kDeleteAll);
  EXPECT_EQ(control_.questions.back(), SnapPad::kDeleteAllQuestion);
  EXPECT_TRUE(Files().empty());
  // Each command switches busy on and off again, also the one that was cancelled.
  EXPECT_EQ(control_.busy_changes, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(control_.styles, (std::vector<UINT>{SnapPad::kQuestionStyle, SnapPad::kQuestionStyle}));
}

TEST_F(SnapPadTest, ReopeningClampsImpossibleSettingsAndWaitsForAcquiring) {
  SnapPad pad(nullptr, control_, Install());
  Snap(pad);
  const LONG id = pad.Snaps()[0].id;
  // A record damaged on disk: crops past the picture and a rotation that does not exist.
  const std::string path = (PadFolder() / "S00000000.spd").string();
  std::string bytes = norv::test::file_text(path);
  SnapSettingsRecord record{};
  // The settings are the last bytes of the file, so they are found by counting back from its end.
  std::memcpy(&record, bytes.data() + bytes.size() - sizeof record, sizeof record);
  record.crop_left = 5000;
  record.crop_right = 300;
  record.rotate_mode = 9;
  std::memcpy(bytes.data() + bytes.size() - sizeof record, &record, sizeof record);
  norv::test::write_file(path, bytes);

  control_.acquiring = true;
  // While the control is acquiring, reopening does nothing at all: no frame is loaded and the
  // request is not kept for later, which is why it is repeated below.
  pad.Reopen(id);
  EXPECT_TRUE(control_.loaded.empty());
  control_.acquiring = false;
  pad.Reopen(id);
  ASSERT_EQ(control_.applied.size(), 1u);
  const SnapSettingsRecord& applied = control_.applied[0];
  // The fake's largest crop is 640 wide, and left and right together have to leave at least one
  // column of it. The damaged values added up to 5300.
  EXPECT_LT(applied.crop_left + applied.crop_right, 640);
  EXPECT_GE(applied.crop_right, 0);
  EXPECT_GE(applied.rotate_mode, 0);
  EXPECT_LE(applied.rotate_mode, 4);
}

TEST_F(SnapPadTest, ASnapWithoutItsRawFrameIsNotReprocessedAndEndsASaveRun) {
  SnapPad pad(nullptr, control_, Install());
  Snap(pad);
  fs::remove(PadFolder() / "S0000.fud");
  pad.Select(pad.Snaps()[0].id, true);
  // The run starts with its only snap, finds no raw file and has to end at once, since no picture
  // will arrive to move it on.
  pad.OnCommand(SnapPad::kSaveAs);
  EXPECT_TRUE(control_.loaded.empty());
  EXPECT_FALSE(pad.saving());
  // If the flag stayed off here, the next real picture would be taken for a reopened one and
  // dropped.
  EXPECT_TRUE(pad.accepts_new_snaps());
}

TEST_F(SnapPadTest, ListsShortFilesWithWhatTheyHoldAndSkipsFolders) {
  // A folder with the name of a snap, which must not appear in the list.
  fs::create_directories(PadFolder() / "S00090000.spd");
  std::string short_file(100, '\0');
  // Offset 54 is the first byte of the thumbnail. The file's 100 bytes leave 46 for pixels.
  short_file[54] = 0x55;
  norv::test::write_file(PadFolder() / "S000A0003.spd", short_file);
  SnapPad pad(nullptr, control_, Install());
  ASSERT_EQ(pad.Snaps().size(), 1u);
  const auto entry = pad.entries()->Find(pad.Snaps()[0].id);
  // The digits are hexadecimal: 000A is frame 10 and 0003 its variant 3.
  EXPECT_STREQ(entry->caption, "10.3");
  ASSERT_EQ(entry->thumbnail.size(), kThumbnailBytes);
  EXPECT_EQ(entry->thumbnail[0], 0x55);
  // Byte 50 lies past the 46 that the file holds. The thumbnail is filled up with zeros to its
  // full size.
  EXPECT_EQ(entry->thumbnail[50], 0);
}

TEST_F(SnapPadTest, CreateShowsTheStripThroughTheBrowserWithItsPanel) {
  // A real window is needed here because closing the pad is reported through its message queue.
  const HWND control_window = CreateWindowExA(0, "STATIC", "control", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                              nullptr, nullptr);
  // The pad's panel file, as an install puts it under the install folder.
  fs::create_directories(install_ / "panels" / "other");
  fs::copy_file(norv::test::bin_dir() / "panels" / "other" / "SPFotrix.pnl", install_ / "panels" / "other" / "SPFotrix.pnl");
  SnapPad pad(control_window, control_, Install());
  Snap(pad);
  Snap(pad);
  ASSERT_TRUE(pad.Create(GetModuleHandleA(nullptr)));
  RECT outer{}, strip{};
  GetWindowRect(pad.background_window(), &outer);
  GetWindowRect(pad.pad_window(), &strip);
  EXPECT_EQ(outer.right - outer.left, 630);
  EXPECT_EQ(outer.bottom - outer.top, 200);
  // Window rectangles are in screen coordinates, so the strip's place is taken relative to the
  // background window.
  EXPECT_EQ(strip.left - outer.left, 40);
  EXPECT_EQ(strip.top - outer.top, 35);
  EXPECT_EQ(strip.right - strip.left, 546);
  EXPECT_EQ(strip.bottom - strip.top, 116);
  EXPECT_TRUE(IsWindowVisible(pad.pad_window()));

  // The browser lists the pad's folder.
  BinBrowserState state{};
  ASSERT_EQ(pad.browser()->GetState(&state), S_OK);
  EXPECT_EQ(state.items, 2);

  // The caption editor finds the pad window through the thread's record.
  EXPECT_EQ(binsrv::PublishedKeyWindow(), pad.pad_window());

  // The panel's six controls, greyed out while the pad works.
  for (int id = 0; id < SnapPad::kControlCount; ++id) {
    ASSERT_NE(pad.control(id), nullptr) << id;
    // Starts at -1 so that control 0 cannot pass when the attribute is never written.
    std::int32_t stored = -1;
    pad.control(id)->GetAttribute(ctlkit::kAttrControlId, &stored);
    EXPECT_EQ(stored, id);
  }
  pad.Busy(true);
  // Close is disabled along with the rest, so the pad cannot be closed in the middle of its work.
  for (int id = 0; id < SnapPad::kControlCount; ++id) EXPECT_NE(pad.control(id)->GetState() & ctlkit::kStateDisabled, 0u);
  pad.Busy(false);
  EXPECT_EQ(pad.control(SnapPad::kClose)->GetState() & ctlkit::kStateDisabled, 0u);

  // The slider scrolls the strip across what is wider than its window.
  for (int more = 0; more < 6; ++more) Snap(pad);
  BinFlowInfo info{};
  ASSERT_EQ(pad.browser()->GetInfo(&info), S_OK);
  const LONG range = (info.extent.right - info.extent.left) - (info.window.right - info.window.left);
  ASSERT_GT(range, 0);
  pad.control(SnapPad::kScroll)->SetInt(0x8000);
  pad.OnScroll();
  ASSERT_EQ(pad.browser()->GetInfo(&info), S_OK);
  // 0x8000 is half of the slider's 0x10000 steps, so half the hidden width is scrolled. The value
  // is negative because the strip moves to the left: a range of 300 gives -150.
  EXPECT_EQ(info.scrollX, -range / 2);

  // Delete all selects through the browser, which names each snap's item, and empties the strip.
  pad.OnCommand(SnapPad::kDeleteAll);
  ASSERT_EQ(pad.browser()->GetState(&state), S_OK);
  EXPECT_EQ(state.items, 0);
  EXPECT_TRUE(pad.Snaps().empty());

  // Close asks the control's window to close the pad.
  pad.OnCommand(SnapPad::kClose);
  MSG message{};
  // The request is posted to the control's window and not carried out by the pad itself, so it can
  // be taken from the queue here.
  EXPECT_TRUE(PeekMessageA(&message, control_window, WM_DESTROY, WM_DESTROY, PM_REMOVE));
  DestroyWindow(control_window);
}

}  // namespace
}  // namespace fotrix
