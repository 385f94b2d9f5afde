// The picture site's use counts change from two threads at once without losing a change.
#include <gtest/gtest.h>

#include <thread>

#include "norv/test_support.h"
#include "panel_file_fixture.h"

namespace {

using namespace panel_file_test;

// Two threads run the same mix of adds and releases on one picture and one sequence, then race to
// release the picture until nothing is left. Both names are loaded beforehand, because a sequence
// takes uses only once it is in the table. The counts are read after each join, when no other
// thread is changing them.
TEST(PanelSiteThreads, UseCountsHoldUnderTwoThreads) {
  panel_test::Pictures pictures;
  const std::filesystem::path folder = norv::test::fresh_dir("panel_site_threads");
  PanelPtr panel = panel_test::MakePanel();
  const std::string name = WriteBmp(folder / "shared.bmp", 2, 2, 24, [](LONG, LONG) { return RGB(1, 1, 1); });
  const std::string sequence = WriteSequence(folder, "s%d.bmp", 1, 0);
  ASSERT_EQ(panel->AddRefPicture(name.c_str()), S_OK);
  ASSERT_EQ(panel->GetSequenceLength(sequence.c_str(), nullptr), S_OK);
  constexpr int kRounds = 2000;
  auto work = [&] {
    for (int i = 0; i < kRounds; ++i) {
      panel->AddRefPicture(name.c_str());
      panel->AddRefSequence(sequence.c_str());
      panel->ReleasePicture(name.c_str());
      panel->ReleaseSequence(sequence.c_str());
      panel->AddRefPicture(name.c_str());
    }
  };
  std::thread other(work);
  work();
  other.join();
  // A round adds two picture uses and releases one, so the two threads add 2 * 2000 to the first
  // use: 4001.
  EXPECT_EQ(panel->shared_pictures().pictures()[0]->uses, 1 + 2 * kRounds);
  EXPECT_EQ(panel->shared_pictures().sequences()[0]->uses, 0);
  // Releases meeting at 0 never take a count below it.
  auto drain = [&] {
    // Ends on the first refused release, which comes once the count is 0.
    while (SUCCEEDED(panel->ReleasePicture(name.c_str()))) {
    }
  };
  std::thread drainer(drain);
  drain();
  drainer.join();
  EXPECT_EQ(panel->shared_pictures().pictures()[0]->uses, 0);
}

}  // namespace
