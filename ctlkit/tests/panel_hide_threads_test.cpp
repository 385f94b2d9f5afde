// Hiding and showing from two threads at once: the hide lock keeps each call's walks whole, so
// every child ends with its mark and its state bit in step.
#include <gtest/gtest.h>

#include <thread>

#include "panel_fixture.h"

namespace {

using namespace panel_test;

TEST(PanelHideThreads, CallsNeverInterleaveTheirWalks) {
  PanelPtr panel = MakePanel();
  ControlPtr children[4] = {MakeChild(), MakeChild(), MakeChild(), MakeChild()};
  for (auto& child : children) ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  INorvControl* first_pair[] = {children[0].get(), children[1].get()};
  INorvControl* second_pair[] = {children[2].get(), children[3].get()};
  auto swap = [&](INorvControl** show, INorvControl** hide) {
    for (int i = 0; i < 400; ++i) {
      ASSERT_EQ(panel->SetControlsHidden(show, 2, hide, 2), S_OK);
      ASSERT_EQ(panel->SetControlsHidden(hide, 2, show, 2), S_OK);
    }
  };
  std::thread one(swap, first_pair, second_pair);
  std::thread two(swap, second_pair, first_pair);
  one.join();
  two.join();
  for (std::size_t i = 0; i < 4; ++i) {
    const bool marked = panel->children()[i]->hidden();
    EXPECT_EQ((children[i]->GetState() & ctlkit::kStateHidden) != 0, marked) << i;
  }
}

}  // namespace
