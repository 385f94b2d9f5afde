// Moving the save type into or out of movies with the control's own UI shown over the stand-in
// device: while the viewer holds an unsaved picture the control asks first in its message box, and
// the answer decides whether the type changes; with nothing to lose it changes without a question.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "control_snap_support.h"

namespace fotrix::test {
namespace {

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

class ControlSaveType : public SnapFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual);
    SnapFixture::SetUp();
    InstallBuildPanels();
  }
  void TearDown() override {
    norv::desktop::set_idle_hook({});
    SnapFixture::TearDown();
  }
  void ShowUi() {
    CreateActive();
    ASSERT_EQ(site_.put("AutoShow", false), S_OK);
    ASSERT_TRUE(site_.call("ShowUI", {Value(true)}).as_bool());
    norv::desktop::run_until_idle();
  }
  void TakeSnap() {
    ASSERT_TRUE(site_.call("Snap").as_bool());
    device_->Sink()->DataAvailable();
    DeliverPicture();
    norv::desktop::run_until_idle();
  }
  // Sets the save type, answering each question meanwhile with `keys`; how many were asked.
  int PutTypeAnswering(const char* type, const std::vector<int>& keys) {
    int questions = 0;
    norv::desktop::set_idle_hook([&](const norv::desktop::IdleLoop&) {
      ++questions;
      for (const int key : keys) norv::desktop::key_press(key);
    });
    EXPECT_EQ(site_.put("SaveFileType", type), S_OK);
    norv::desktop::set_idle_hook({});
    return questions;
  }
};

TEST_F(ControlSaveType, MovingIntoMoviesAsksWhileTheViewersPictureIsUnsaved) {
  // The question's buttons: save, throw the picture away (Tab, Return), keep everything (Tab, Tab,
  // Return).
  const std::vector<int> discard{VK_TAB, VK_RETURN}, cancel{VK_TAB, VK_TAB, VK_RETURN};
  const struct {
    const char* name;
    bool snap;
    std::vector<int> keys;
    int questions;
    const char* type;
  } cases[] = {{"nothing to lose", false, cancel, 0, "AVI"},
               {"the picture kept", true, cancel, 1, "BMP"},
               {"the picture thrown away", true, discard, 1, "AVI"}};
  for (const auto& c : cases) {
    ShowUi();
    ASSERT_EQ(site_.put("SaveFileType", "BMP"), S_OK);
    if (c.snap) TakeSnap();
    EXPECT_EQ(PutTypeAnswering("AVI", c.keys), c.questions) << c.name;
    EXPECT_EQ(site_.get("SaveFileType").as_string(), c.type) << c.name;
    site_.close();
  }
}

}  // namespace
}  // namespace fotrix::test
