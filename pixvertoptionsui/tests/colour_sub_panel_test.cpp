// The colour sub-panel over the stand-in colour model: the component ranges of each space, a
// record's colour shown in the sliders, the two choice buttons and the reset of each colour.
#include <gtest/gtest.h>

#include <cstdlib>

#include "options_fixture.h"
#include "win/user_constants.h"

namespace {

// Runs during static initialisation, so the variable is set before the first test starts; SetUp
// stops the test if setenv failed.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using pixoptions::PixColourSubPanel;

// The -1 shows through if GetAttribute writes nothing, and it matches none of the ranges expected
// below.
long Attribute(pixoptions::PixOptionsControlSink& holder, long id) {
  LONG value = -1;
  holder.control()->GetAttribute(id, &value);
  return value;
}

class ColourSubPanel : public pixoptions::test::DialogTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual);
    DialogTest::SetUp();
    // Three different values, so that swapped components would be noticed.
    record_.colour1[0] = 10;
    record_.colour1[1] = 20;
    record_.colour1[2] = 30;
    object_->options->SetOptionsRecord(&record_);
    object_->options->SetShowFlags(pixoptions::kShowColour);
  }

  // Runs the check on the colour panel from inside InDialog; expectations on the record come after
  // it returns.
  void InColourPanel(const std::function<void(PixColourSubPanel&)>& check) {
    InDialog([&](pixoptions::PixOptionsUI& ui) { check(ui.colour_panel()); });
  }
};

TEST_F(ColourSubPanel, TheRecordsColourShowsInTheSliders) {
  InColourPanel([](PixColourSubPanel& panel) {
    ASSERT_TRUE(panel.has_model());
    EXPECT_EQ(panel.selected_colour(), pixoptions::kColourAt28);
    EXPECT_EQ(panel.component_slider(0).GetInt(), 10);
    EXPECT_EQ(panel.component_slider(1).GetInt(), 20);
    EXPECT_EQ(panel.component_slider(2).GetInt(), 30);
    EXPECT_EQ(panel.choice_button(1).State() & 1, 1u);  // A stands for the colour at offset 28
  });
  // Showing a colour must not write a changed one back to the record.
  EXPECT_EQ(record_.colour1[0], 10);
  EXPECT_EQ(record_.colour1[2], 30);
}

TEST_F(ColourSubPanel, EachSpaceHasItsRanges) {
  // The first component has a range of its own in space 1, 16 to 235 against 16 to 240 for the
  // other two, so it is checked apart. Space 0 comes last and is therefore reached by a switch
  // from space 2.
  InColourPanel([](PixColourSubPanel& panel) {
    const struct {
      long item;
      long first_min, first_max, min, max;
    } cases[] = {{1, 16, 235, 16, 240}, {2, 0, 255, 0, 255}, {0, 0, 255, 0, 255}};
    for (const auto& c : cases) {
      panel.ChooseSpace(c.item);
      EXPECT_EQ(panel.space_index(), c.item);
      // Attribute 16 is read as the minimum and 15 as the maximum.
      EXPECT_EQ(Attribute(panel.component_slider(0), 16), c.first_min) << c.item;
      EXPECT_EQ(Attribute(panel.component_slider(0), 15), c.first_max) << c.item;
      for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(Attribute(panel.component_slider(i), 16), c.min) << c.item;
        EXPECT_EQ(Attribute(panel.component_slider(i), 15), c.max) << c.item;
        EXPECT_EQ(Attribute(panel.component_box(i), 15), c.max) << c.item;
      }
    }
  });
}

TEST_F(ColourSubPanel, ChoosingTheCurrentSpaceAgainChangesNothing) {
  InColourPanel([](PixColourSubPanel& panel) {
    panel.ChooseSpace(1);
    // 100 lies inside the 16 to 235 range of space 1, so a limit can't alter it; a second switch
    // that reloaded the sliders would.
    panel.component_slider(0).SetInt(100);
    panel.ChooseSpace(1);
    EXPECT_EQ(panel.component_slider(0).GetInt(), 100);
  });
}

TEST_F(ColourSubPanel, ResetWritesEachColoursDefault) {
  // Start values away from the default, so that the 255s at the end can come only from the reset.
  // The other colour starts at 10, 20, 30 from SetUp and must end at 0.
  record_.colour2[0] = 1;
  record_.colour2[1] = 2;
  record_.colour2[2] = 3;
  InColourPanel([](PixColourSubPanel& panel) {
    panel.ChooseColour(pixoptions::kColourAt22);
    panel.ResetColour();
    // The slider has to follow the reset at once, while the dialog is still open.
    EXPECT_EQ(panel.component_slider(1).GetInt(), 255);
    panel.ChooseColour(pixoptions::kColourAt28);
    panel.ResetColour();
  });
  EXPECT_EQ(record_.colour2[0], 255);
  EXPECT_EQ(record_.colour2[1], 255);
  EXPECT_EQ(record_.colour2[2], 255);
  EXPECT_EQ(record_.colour1[0], 0);
  EXPECT_EQ(record_.colour1[1], 0);
  EXPECT_EQ(record_.colour1[2], 0);
}

}  // namespace
