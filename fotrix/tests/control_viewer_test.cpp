// The picture viewer of the real control, with its own UI shown over the stand-in device: a
// snapped picture opens the viewer with the control's settings, Apply puts them back into the
// control after it moved on, and VerifyPicSaved asks only while the viewer's picture is unsaved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "control_snap_support.h"

namespace fotrix::test {
namespace {

namespace fs = std::filesystem;

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

void InstallPanels() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::string folder = MachineText(kRootKey, "Path").substr(2);
  for (char& c : folder)
    if (c == '\\') c = '/';
  const fs::path bin = norv::test::bin_dir();
  fs::copy_file(bin / "Panels" / "Fotrix.pnl", fs::path(folder) / "Panels" / "Fotrix.pnl",
                fs::copy_options::overwrite_existing);
  ASSERT_EQ(norv::test::run_tool({(bin / "regsvr32").string(), "/s", (bin / "ctlkit2.so").string()}), 0);
}

class ControlViewer : public SnapFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual);
    SnapFixture::SetUp();
    InstallPanels();
    CreateActive();
    ASSERT_EQ(site_.put("AutoShow", false), S_OK);
    ASSERT_TRUE(site_.call("ShowUI", {Value(true)}).as_bool());
    norv::desktop::run_until_idle();
  }
  static HWND Viewer() { return FindWindowA("FotrixPictureViewer", nullptr); }
  // Runs `call`, answering each question the control asks meanwhile with keys (Return presses
  // the focused button, the first; Tab moves to the next; Escape presses one labelled Cancel),
  // and counting them.
  template <class Call>
  auto Answering(std::vector<int> keys, Call call) {
    norv::desktop::set_idle_hook([this, keys](const norv::desktop::IdleLoop&) {
      ++questions_;
      for (const int key : keys) norv::desktop::key_press(key);
    });
    auto result = call();
    norv::desktop::set_idle_hook({});
    return result;
  }
  void TearDown() override {
    norv::desktop::set_idle_hook({});
    SnapFixture::TearDown();
  }
  int questions_ = 0;
  void TakeSnap() {
    ASSERT_TRUE(site_.call("Snap").as_bool());
    device_->Sink()->DataAvailable();
    DeliverPicture();
    norv::desktop::run_until_idle();
  }
};

TEST_F(ControlViewer, ApplyPutsTheViewersSettingsBackIntoTheControl) {
  ASSERT_EQ(site_.put("ImageBitDepth", SHORT(8)), S_OK);
  TakeSnap();
  ASSERT_NE(Viewer(), nullptr);
  EXPECT_TRUE(IsWindowVisible(Viewer()));
  // What the picture was made with, as the viewer keeps it.
  const LONG tint = site_.get("Tint").as_long();
  // The control moves on.
  ASSERT_EQ(site_.put("Tint", SHORT(tint - 30)), S_OK);
  ASSERT_EQ(site_.put("ImageBitDepth", SHORT(24)), S_OK);
  device_->ClearCalls();
  // Moving the save type to movies with an unsaved picture in the viewer puts the viewer's
  // picture back first, then asks (cancelled here: the type stays).
  Answering({VK_ESCAPE}, [&] { return site_.put("SaveFileType", "AVI"); });
  EXPECT_EQ(questions_, 1);
  EXPECT_EQ(site_.get("Tint").as_long(), tint);
  EXPECT_EQ(site_.get("ImageBitDepth").as_long(), 8);
  EXPECT_EQ(Count("SetRawData 40"), 1u);
  EXPECT_STRNE(site_.get("SaveFileType").as_string().c_str(), "AVI");
}

TEST_F(ControlViewer, TheViewerHidesAndShowsWithTheUI) {
  TakeSnap();
  ASSERT_NE(Viewer(), nullptr);
  ASSERT_TRUE(IsWindowVisible(Viewer()));
  ASSERT_TRUE(site_.call("ShowUI", {Value(false)}).as_bool());
  EXPECT_FALSE(IsWindowVisible(Viewer()));
  ASSERT_TRUE(site_.call("ShowUI", {Value(true)}).as_bool());
  EXPECT_TRUE(IsWindowVisible(Viewer()));
}

TEST_F(ControlViewer, VerifyPicSavedAsksOnlyWhileTheViewersPictureIsUnsaved) {
  // Its first button goes on; the other (Tab, then Return) keeps the picture.
  const std::vector<int> go_on{VK_RETURN}, keep{VK_TAB, VK_RETURN};
  const auto verify = [&](const std::vector<int>& keys) {
    return Answering(keys, [&] { return site_.call("VerifyPicSaved").as_bool(); });
  };
  EXPECT_TRUE(verify(keep));  // no viewer yet
  EXPECT_EQ(questions_, 0);
  TakeSnap();
  ASSERT_NE(Viewer(), nullptr);
  EXPECT_FALSE(verify(keep));
  EXPECT_EQ(questions_, 1);
  EXPECT_TRUE(verify(go_on));
  EXPECT_EQ(questions_, 2);
  // Saved, the picture is not asked about.
  const fs::path saved = norv::test::fresh_dir("viewer_saved") / "picture.bmp";
  ASSERT_EQ(site_.put("SaveFileName", WindowsPath(saved).c_str()), S_OK);
  ASSERT_TRUE(site_.call("SavePicture").as_bool());
  EXPECT_TRUE(verify(keep));
  EXPECT_EQ(questions_, 2);
  // A new picture is unsaved again.
  TakeSnap();
  EXPECT_FALSE(verify(keep));
  EXPECT_EQ(questions_, 3);
}

}  // namespace
}  // namespace fotrix::test
