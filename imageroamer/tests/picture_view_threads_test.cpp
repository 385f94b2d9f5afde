// The slide show's loads run on a thread of their own: never two at once, and none left running
// or shown once the view has closed (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include "view_script.h"

namespace imageroamer::test {
namespace {

using RoamerViewThreads = PictureViewTest;

TEST_F(RoamerViewThreads, SlideShowLoadsOneAtATimeAndNothingAfterTheViewCloses) {
  std::vector<std::string> pictures;
  for (int i = 0; i < 6; ++i)
    pictures.push_back(Picture(std::string("t").append(std::to_string(i)) + ".bmp", 100 + 10 * i, 80, i % 2 ? "#FF0000" : "#0000FF"));
  // The show goes on until the check sees a load running, which a busy machine can miss several
  // times over: thirty slides, the six pictures in turn, so that it never runs out of pictures.
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < 30; ++i) paths.push_back(pictures[i % pictures.size()]);
  const PictureViewCallbacks callbacks = Walk(paths);
  std::vector<std::string> shown;
  const DWORD out =
      Run(paths[0], kViewStream | kViewQuickView,
          {Until([&](PictureView& view) {
             // Each load is shown before the next tick starts another.
             if (shown.empty() || shown.back() != view.size_text) shown.push_back(view.size_text);
             return nexts_ >= 3 && view.loading;
           }),
           // Closed while a load runs: it is waited for, and what it read is never shown.
           Do([](PictureView&) { norv::desktop::key_press(VK_ESCAPE); })},
          &callbacks);
  EXPECT_EQ(out, kViewQuickView);
  EXPECT_EQ(steps_done_, 2u);
  // The third load may end before the check sees it running (a busy machine), and the show then
  // goes on to the next: every picture asked for before the last is shown in order, the last,
  // interrupted by the close, never is.
  EXPECT_GE(nexts_, 3);
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(nexts_));
  for (std::size_t i = 0; i < shown.size(); ++i)
    EXPECT_EQ(shown[i], std::string("(").append(std::to_string(100 + 10 * (i % pictures.size()))) + ",80)");
  EXPECT_EQ(FindWindowA(kPictureViewClass, nullptr), nullptr);
}

}  // namespace
}  // namespace imageroamer::test
