// What a snap leaves to save, through a container's calls on the virtual clock over the stand-in
// device: the turned final picture written as the save type says, and with "AVI" as the save type
// the pictures of a sequence, or the preview frames in movie mode, collected into a movie whose
// rate follows the clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "control_snap_support.h"
#include "save_test_host.h"
#include "server/fotrix_dispids.h"

namespace fotrix::test {
namespace {

namespace fs = std::filesystem;

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// A picture file's pixels, top row first as RGB.
std::string Pixels(const fs::path& path) {
  std::string out;
  EXPECT_EQ(norv::test::run_tool({"convert", path.string(), "-depth", "8", "rgb:-"}, &out), 0) << path;
  return out;
}

class ControlSnapSave : public SnapFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual);
    SnapFixture::SetUp();
    folder_ = norv::test::fresh_dir("snap-saves");
  }
  // Runs until the device is asked for its next picture; false when it is not asked in `ms`.
  bool AwaitSnap(DWORD ms) {
    const std::size_t before = Count("SnapInto");
    return RunUntil([&] { return Count("SnapInto") > before; }, ms);
  }

  // Stops the sequence and saves its movie as `name`; "rate,frames" of the saved movie.
  std::string StopAndProbeMovie(const char* name) {
    EXPECT_TRUE(site_.call("Abort").as_bool());
    EXPECT_EQ(FirstError().first, 0);
    const fs::path file = folder_ / name;
    EXPECT_EQ(site_.put("SaveFileName", Win(file).c_str()), S_OK);
    EXPECT_TRUE(site_.call("SavePicture").as_bool());
    return ProbeMovie(file);
  }

  fs::path folder_;
};

TEST_F(ControlSnapSave, ASnappedPictureIsSavedAsTheFinalPictureInTheSaveType) {
  ASSERT_TRUE(norv::test::have_tool("convert"));
  const struct {
    const char* type;
    const char* file;
  } cases[] = {{"BMP", "snap.bmp"}, {"PNG", "snap.png"}, {"TIF", "snap.tif"}};
  for (const auto& c : cases) {
    CreateActive();
    // Turned left, so the file shows that the turned picture is the one saved.
    ASSERT_EQ(site_.put("RotateMode", SHORT(1)), S_OK);
    ASSERT_EQ(site_.put("SaveFileType", c.type), S_OK);
    ASSERT_TRUE(site_.call("Snap").as_bool());
    DeliverPicture();
    const std::vector<std::uint8_t> final_picture = ReadFinalPicture(site_);
    ASSERT_FALSE(final_picture.empty()) << c.type;
    const int width = site_.call("GetFinalImageWidth").as_long(), height = site_.call("GetFinalImageHeight").as_long();
    ASSERT_EQ(width, 480);
    ASSERT_EQ(height, 640);

    const fs::path file = folder_ / c.file;
    ASSERT_EQ(site_.put("SaveFileName", Win(file).c_str()), S_OK);
    ASSERT_TRUE(site_.call("SavePicture").as_bool()) << c.type;
    EXPECT_EQ(Identify(file, "%w %h"), "480 640") << c.type;
    EXPECT_TRUE(Pixels(file) == TopDownRgb(final_picture, width, height)) << c.type;
    site_.close();
  }
}

TEST_F(ControlSnapSave, AutoSnappingIntoAMovieRecordsEachPictureAtTheRateOfTheClock) {
  ASSERT_TRUE(norv::test::have_tool("ffprobe"));
  CreateActive();
  ASSERT_EQ(site_.put("SaveFileType", "AVI"), S_OK);
  ASSERT_EQ(site_.put("AutomaticSnapMode", SHORT(1)), S_OK);
  ASSERT_TRUE(site_.call("Snap").as_bool());
  // A picture two seconds after the start and after each picture: five pictures in ten seconds.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(AwaitSnap(3000)) << i;
    DeliverPicture();
  }
  EXPECT_EQ(StopAndProbeMovie("auto.avi"), "1/2,5");
}

TEST_F(ControlSnapSave, ANormalSnapIntoAMovieMakesAOneFrameMovieAtThirtyFramesASecond) {
  ASSERT_TRUE(norv::test::have_tool("ffprobe"));
  CreateActive();
  ASSERT_EQ(site_.put("SaveFileType", "AVI"), S_OK);
  ASSERT_TRUE(site_.call("Snap").as_bool());
  RunFor(1500);
  DeliverPicture();
  // The picture waits in the movie until the sequence is stopped.
  EXPECT_EQ(StopAndProbeMovie("one.avi"), "30/1,1");
}

TEST_F(ControlSnapSave, MovieModeRecordsThePreviewFramesUntilStopped) {
  ASSERT_TRUE(norv::test::have_tool("ffprobe"));
  CreateActive();
  ASSERT_EQ(site_.put("SaveFileType", "AVI"), S_OK);
  ASSERT_EQ(site_.put("AutomaticSnapMode", SHORT(3)), S_OK);
  ASSERT_TRUE(site_.call("Snap").as_bool());
  norv::ComRef<IFotrixPreview> source;
  ASSERT_EQ(device_->QueryInterface(IID_IFotrixPreview, reinterpret_cast<void**>(source.put())), S_OK);
  // Twelve frames over four seconds: three a second.
  for (int i = 0; i < 12; ++i) {
    RunFor(333);
    HGLOBAL frame = MakeProcessedPicture(120, 90);
    EXPECT_EQ(device_->Sink()->PreviewAvailable(frame, source.get()), S_OK) << i;
    GlobalFree(frame);
  }
  RunFor(100);
  EXPECT_EQ(StopAndProbeMovie("preview.avi"), "3/1,12");
}

}  // namespace
}  // namespace fotrix::test
