// The quality and compression controls by a format's capabilities: its named choices, its
// compression range, or neither.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "fake_format.h"
#include "options_fixture.h"
#include "win/user_constants.h"

namespace {

// Set during static initialisation, ahead of the first test; SetUp checks that it worked.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using pixoptions::PixOptionsUI;
using pixoptions::test::FakeFormat;

constexpr DWORD kDisabled = 0x40;

// Attribute 15 is the slider's maximum; -1 remains if it can't be read.
long SliderMaximum(PixOptionsUI& ui) {
  LONG value = -1;
  ui.quality_slider().control()->GetAttribute(15, &value);
  return value;
}

class Compression : public pixoptions::test::DialogTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual);
    DialogTest::SetUp();
    object_->options->SetShowFlags(0x33);
  }
  void TearDown() override {
    // The base teardown goes first so that the fixture can let go of the format. The fake starts
    // with one reference, so a higher count here means a missing Release and a lower one a Release
    // too many.
    DialogTest::TearDown();
    EXPECT_EQ(format_.references, 1u);
  }

  FakeFormat format_;
};

TEST_F(Compression, NamedChoicesFillThePopupAndTheRecordsChoiceIsShown) {
  format_.choices = {{"Fast", 0, 3}, {"Small", 1, 7}, {"Smallest", 0, 9}};
  // 7 is the choice value of the second entry, not its position, so "Small" appears only if
  // entries are matched by value.
  record_.compressionChoice = 7;
  InDialog([](PixOptionsUI& ui) {
    EXPECT_TRUE(ui.list_mode());
    EXPECT_EQ(ui.choice_count(), 3);
    EXPECT_EQ(ui.compression_button().Text(), "Small");
    EXPECT_EQ(ui.compression_button().State() & kDisabled, 0u);
    // The choice's flags bit 0 lets the quality slider work.
    EXPECT_TRUE(ui.slider_mode());
    EXPECT_EQ(ui.quality_slider().State() & kDisabled, 0u);
    char item[64] = {};
    ASSERT_NE(ui.compression_button().popup(), nullptr);
    // Items count from 0, so 2 is the third entry.
    ui.compression_button().popup()->GetItemText(2, item, sizeof item);
    EXPECT_STREQ(item, "Smallest");
  }, &format_);
  EXPECT_EQ(static_cast<std::int32_t>(record_.compressionChoice), 7);
}

TEST_F(Compression, AChoiceInNoEntryBecomesTheFirstEntrys) {
  format_.choices = {{"Fast", 0, 3}, {"Small", 0, 7}};
  // 42 matches neither 3 nor 7, so the first entry is taken and its value 3 replaces 42 in the
  // record.
  record_.compressionChoice = 42;
  InDialog([](PixOptionsUI& ui) {
    EXPECT_EQ(ui.compression_button().Text(), "Fast");
    // Neither the choice nor the auto flag lets the slider work: disabled at 100.
    EXPECT_FALSE(ui.slider_mode());
    EXPECT_NE(ui.quality_slider().State() & kDisabled, 0u);
    EXPECT_EQ(ui.quality_slider().GetInt(), 100);
  }, &format_);
  EXPECT_EQ(static_cast<std::int32_t>(record_.compressionChoice), 3);
}

TEST_F(Compression, AClickWithOneChoiceDoesNothing) {
  // The entry's flags are 1 and its value matches the record, so the click has no other choice to
  // offer.
  format_.choices = {{"Only", 1, 5}};
  record_.compressionChoice = 5;
  InDialog([](PixOptionsUI& ui) {
    // With a second choice the popup would be tracked here and wait for a choice.
    EXPECT_EQ(ui.OnCompressionClick(), S_OK);
    EXPECT_EQ(ui.compression_button().Text(), "Only");
  }, &format_);
  EXPECT_EQ(static_cast<std::int32_t>(record_.compressionChoice), 5);
}

TEST_F(Compression, ARangeAboveFiveBecomesTheSlidersRange) {
  // 5 is the boundary: it still counts as no range and leaves the slider's maximum at 100, as 0
  // does, while 50 becomes the maximum itself.
  const struct {
    WORD maximum;
    bool slider;
    long slider_maximum;
  } cases[] = {{50, true, 50}, {5, false, 100}, {0, false, 100}};
  for (const auto& c : cases) {
    format_.compression_max = c.maximum;
    // Starts each case with a new options object, so nothing carries over from the previous
    // maximum. The record and the panel file must be given again because the new object has
    // neither.
    object_.emplace();
    object_->options->SetOptionsRecord(&record_);
    object_->options->SetPanelFile((norv::test::bin_dir() / "PixvertOpt.pnl").string().c_str());
    InDialog([&](PixOptionsUI& ui) {
      EXPECT_EQ(ui.slider_mode(), c.slider) << c.maximum;
      EXPECT_EQ(SliderMaximum(ui), c.slider_maximum) << c.maximum;
      EXPECT_EQ(ui.compression_button().Text(), "None");
      EXPECT_NE(ui.compression_button().State() & kDisabled, 0u);
    }, &format_);
  }
}

TEST_F(Compression, AFormatWithoutFormatInfoHasNoCompressionAndNoDepthList) {
  format_.answers_info = false;
  // A maximum that would turn the slider on if it were read; with the interface refused, it must
  // have no effect.
  format_.compression_max = 50;
  InDialog([](PixOptionsUI& ui) {
    EXPECT_FALSE(ui.slider_mode());
    EXPECT_FALSE(ui.list_mode());
    EXPECT_EQ(ui.compression_button().Text(), "None");
    // The refusal from QueryInterface comes back as the click's result.
    EXPECT_EQ(ui.OnDepthClick(), E_NOINTERFACE);
  }, &format_);
}

}  // namespace
