/*
 * Checks the rules that rate, choose, rank and report display modes, on hand-built records and
 * with no display or clock involved. Records made by Record or EmptyModeResult go straight into
 * the rule functions, whose decisions and texts are compared with exact values. The three places
 * of a ModeRecords stand for 8, 15 and 16 bits in that order, and a depth without a result holds
 * an empty record. RankModes writes ranks into the records it is given, so the report tests call
 * it before asking for any text that names a rank.
 */
#include <gtest/gtest.h>

#include "analysis/conclusions.h"
#include "analysis/mode_ranking.h"
#include "analysis/mode_rules.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

// Starts from the empty record, so bufferFlags, slowFlags and failures keep their empty values
// unless a test sets them afterwards. A depth of 15 gets 16 mode bits, because 5-5-5 pixels also
// fill two bytes. The measured rate comes before the reported one here, whereas a ModeCandidate
// lists them the other way round.
ModeResult Record(int depth, std::uint32_t flags, std::uint32_t rating, double measured, std::uint32_t reported) {
  ModeResult record = EmptyModeResult();
  record.depth = static_cast<std::uint16_t>(depth);
  record.modeBits = static_cast<std::uint16_t>(depth == 8 ? 8 : 16);
  record.width = 640;
  record.height = 480;
  record.flags = flags;
  record.refreshRating = rating;
  record.measuredRefresh = measured;
  record.refreshHz = reported;
  return record;
}

// The flags of a mode with nothing to complain of; the tests weaken a mode by leaving some of them
// out.
constexpr std::uint32_t kGood = kModePresent | kModeAccelerated | kModeFast | kModeSyncedFlip;

TEST(RefreshRules, RatingAndMaximumRefresh) {
  struct Case {
    double measured;
    std::uint32_t reported;
    double maxAllowed;
    std::uint32_t rating;
  };
  // The cases sit close to the limits: 57.9 is low and 58.0 ideal, and 62.0 is still ideal.
  // Interlacing shows as a measured rate near twice the reported one: 119 against 60 counts, 104
  // does not. With a reported rate of 0 there is nothing to double, so 105 is simply too high. The
  // same 75 Hz is high under a maximum of 80 and too high under 70.
  for (const Case c : {Case{119.0, 60, 90, kRefreshInterlaced}, Case{104.0, 60, 90, kRefreshTooHigh},
                       Case{44.9, 0, 90, kRefreshTooLow}, Case{57.9, 56, 90, kRefreshLow},
                       Case{58.0, 60, 90, kRefreshIdeal}, Case{62.0, 0, 90, kRefreshIdeal},
                       Case{75.0, 75, 80, kRefreshHigh}, Case{75.0, 75, 70, kRefreshTooHigh},
                       Case{105.0, 0, 90, kRefreshTooHigh}}) {
    SCOPED_TRACE(c.measured);
    EXPECT_EQ(RateRefresh(c.measured, c.reported, c.maxAllowed), c.rating);
  }
  // The three points lie on one straight line: 18.25 is halfway between 6.5 and 30, and 75.5 is
  // halfway between 61 and 90.
  EXPECT_DOUBLE_EQ(MaxAllowedRefresh(6.5), 61.0);
  EXPECT_DOUBLE_EQ(MaxAllowedRefresh(30.0), 90.0);
  EXPECT_DOUBLE_EQ(MaxAllowedRefresh(18.25), 75.5);
}

TEST(RefreshRules, SeventyFiveHertzAfterAFastSixtyIsNotMeasured) {
  // WorthAnalysing sees only the rating of the coming mode and the record kept so far, so it can
  // turn a mode away before anything is measured. An empty record turns nothing away here.
  const ModeResult sixty = Record(16, kGood, kRefreshIdeal, 60.1, 60);
  EXPECT_FALSE(WorthAnalysing(kRefreshHigh, sixty));
  EXPECT_TRUE(WorthAnalysing(kRefreshHigh, EmptyModeResult()));
  // Against a slow 60 Hz record a low rate may still win on speed; a high one may not.
  const ModeResult slowSixty = Record(16, kModePresent | kModeAccelerated, kRefreshIdeal, 60.1, 60);
  EXPECT_TRUE(WorthAnalysing(kRefreshLow, slowSixty));
  EXPECT_FALSE(WorthAnalysing(kRefreshHigh, slowSixty));
}

TEST(RefreshRules, DecisionsAgainstTheKeptRecord) {
  struct Case {
    const char* name;
    ModeResult record;
    // Given as rating, fast or not, reported rate, measured rate.
    ModeCandidate mode;
    bool accept;
    // The whole log line, line break included; empty when the mode is accepted.
    const char* rejection;
  };
  // The order of the rules matters. The 0 Hz candidate at 59.9 is nearer to 60 than the kept 60.2,
  // yet it loses, because a named rate within 2 Hz is preferred before closeness is looked at. At
  // 61.8 against 59.0 the gap is 2.8 Hz, so closeness decides: 1.8 away loses to 1.0 away. Between
  // two slow modes rated low the lower rate wins instead, and an interlaced record gives way even
  // to a slow mode at 40 Hz.
  const Case cases[] = {
      {"no record", EmptyModeResult(), {kRefreshTooLow, false, 43, 43.0}, true, ""},
      {"within 2 Hz of a 0 Hz record", Record(16, kGood, kRefreshIdeal, 60.2, 0), {kRefreshIdeal, true, 60, 59.9},
       true, ""},
      {"0 Hz within 2 Hz of a named record", Record(16, kGood, kRefreshIdeal, 60.2, 60),
       {kRefreshIdeal, true, 0, 59.9}, false,
       "MODE_RESULT = REJECTED ;--- Because the previous 60Hz mode is more desirable since DirectX refers to this "
       "mode as 0Hz\n"},
      {"closer to 60", Record(16, kGood, kRefreshIdeal, 61.8, 60), {kRefreshIdeal, true, 60, 59.0}, true, ""},
      {"farther from 60", Record(16, kGood, kRefreshIdeal, 60.0, 60), {kRefreshIdeal, true, 62, 61.9}, false,
       "MODE_RESULT = REJECTED ;--- Because previous 60.000Hz Fast mode is closer to 60Hz than this 61.900Hz Fast "
       "mode\n"},
      {"high against fast ideal", Record(16, kGood, kRefreshIdeal, 60.0, 60), {kRefreshHigh, true, 75, 75.0}, false,
       "MODE_RESULT = REJECTED ;--- Because previous 60.000Hz Fast mode is always better than this 75.000Hz Fast "
       "mode\n"},
      {"slow low, lower rate wins", Record(8, kModePresent, kRefreshLow, 56.0, 56), {kRefreshLow, false, 50, 50.0},
       true, ""},
      {"slow low, higher rate loses", Record(8, kModePresent, kRefreshLow, 50.0, 50), {kRefreshLow, false, 56, 56.0},
       false,
       "MODE_RESULT = REJECTED ;--- Because previous 50.000Hz Slow mode is lower refresh rate than this 56.000Hz "
       "Slow mode\n"},
      {"anything beats interlaced", Record(8, kGood, kRefreshInterlaced, 120.0, 60), {kRefreshTooLow, false, 40, 40.0},
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ModeDecision decision = DecideAgainstRecord(c.mode, c.record);
    EXPECT_EQ(decision.accept, c.accept);
    EXPECT_EQ(decision.rejection, c.rejection);
  }
}

TEST(ModeRanking, RanksTheProfiles) {
  struct Case {
    const char* name;
    ModeRecords records;
    // Indexed like the records, with 1 the best and 0 for a depth that is not present.
    std::array<std::uint32_t, 3> ranks;
  };
  const ModeResult none = EmptyModeResult();
  const ModeResult slow8 = Record(8, kModePresent | kModeAccelerated, kRefreshIdeal, 60, 60);
  // Sixteen bits go first when both modes are accelerated and fast, or when only they are fast and
  // both are accelerated. If neither is fast, 8 bits lead, and without acceleration on either side
  // a fast 16 does not overtake a slow 8. In the last case the good 15-bit mode leads, and the
  // bare 16-bit one falls behind even the slow 8.
  const Case cases[] = {
      {"only 16 bits", {none, none, Record(16, kGood, kRefreshIdeal, 60, 60)}, {0, 0, 1}},
      {"equal speed: 16 bits first", {Record(8, kGood, kRefreshIdeal, 60, 60), none, Record(16, kGood, kRefreshIdeal, 60, 60)},
       {2, 0, 1}},
      {"fast 8 beats slow 16", {Record(8, kGood, kRefreshIdeal, 60, 60), none,
                                Record(16, kModePresent | kModeAccelerated, kRefreshIdeal, 60, 60)}, {1, 0, 2}},
      {"fast 16 beats slow 8", {slow8, none, Record(16, kGood, kRefreshIdeal, 60, 60)}, {2, 0, 1}},
      {"neither accelerated keeps 8 first",
       {Record(8, kModePresent, kRefreshIdeal, 60, 60), none, Record(16, kModePresent | kModeFast, kRefreshIdeal, 60, 60)},
       {1, 0, 2}},
      {"both accelerated, neither fast",
       {slow8, none, Record(16, kModePresent | kModeAccelerated, kRefreshIdeal, 60, 60)}, {1, 0, 2}},
      {"weaker of 15 and 16 goes last",
       {slow8, Record(15, kGood, kRefreshIdeal, 60, 60), Record(16, kModePresent, kRefreshIdeal, 60, 60)}, {2, 1, 3}},
  };
  // Each case is copied because RankModes changes the records and the table is const.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(RankModes(c.records));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(c.records[i].rank, c.ranks[i]) << i;
  }
  ModeRecords empty{none, none, none};
  EXPECT_FALSE(RankModes(empty));
}

TEST(ModeReports, OnlyOneSixteenBitFormatGolden) {
  // A rate of 60.0125 shows that reports print three decimals, here 60.013.
  ModeRecords records{EmptyModeResult(), EmptyModeResult(), Record(16, kGood, kRefreshIdeal, 60.0125, 60)};
  ASSERT_TRUE(RankModes(records));
  std::string report;
  for (std::size_t i = 0; i < 3; ++i) report += DepthSupportLine(kAnalysedDepths[i], records[i]);
  // Only one mode is present, so asking for rank 2 must add nothing to the text.
  report += RankReport(records, 1) + RankReport(records, 2);
  EXPECT_EQ(report,
            "mode_640x480x08 = NOT_SUPPORTED\n"
            "mode_640x480x15 = NOT_SUPPORTED\n"
            "mode_640x480x16 = FULLY_SUPPORTED @  60.013 Hz (60 Hz), ranked 1\n"
            "\n[Mode_Rank_1:]\n"
            "   Display_Mode   = 640x480x16 @  60.013 Hz (60 Hz)\n"
            "   Refresh_Rating = IDEAL\n"
            "   Synced_Flip    = YES\n"
            "   Acceleration   = ON\n"
            "   Speed_Result   = FAST\n");
  EXPECT_EQ(ModesList(records, true), "16");
  EXPECT_EQ(ModesList(records, false), "16");
  const Conclusion conclusion = ConcludeInitialization(records, 75.0, false);
  EXPECT_EQ(conclusion.code, 0);
  EXPECT_EQ(conclusion.line, "Vireo_Initialization = SUCCESSFUL");
  // The same good records give a warning once the last argument is true, so that argument
  // outweighs an ideal mode.
  EXPECT_EQ(ConcludeInitialization(records, 75.0, true).code, VIREO_W_NO_IDEAL_MODES);
}

TEST(ModeReports, EmulatedSlowModesGolden) {
  ModeResult emulated = Record(8, kModePresent, kRefreshTooHigh, 85.0, 85);
  emulated.bufferFlags = kBufferHardwareEmulated | kBufferVideoAllocFailed;
  emulated.slowFlags = kSlowImageBlit | kSlowStore8;
  // The 16-bit mode ranks first despite its interlaced rating, since it is accelerated and the
  // 8-bit one is not.
  ModeRecords records{emulated, EmptyModeResult(), Record(16, kModePresent | kModeAccelerated, kRefreshInterlaced, 120, 60)};
  ASSERT_TRUE(RankModes(records));
  EXPECT_EQ(DepthSupportLine(8, records[0]),
            "mode_640x480x08 = ALLOWED         @  85.000 Hz (85 Hz), ranked 2, but EMULATED! SLOW! BAD_REFRESH!\n");
  EXPECT_EQ(DepthSupportLine(16, records[2]),
            "mode_640x480x16 = ALLOWED         @ 120.000 Hz (60 Hz), ranked 1, but SLOW! INTERLACED?\n");
  // Where reasons are listed under a heading, a blank line comes before that heading; the report
  // of the good mode above has neither.
  EXPECT_EQ(RankReport(records, 2),
            "\n[Mode_Rank_2:]\n"
            "   Display_Mode   = 640x480x08 @  85.000 Hz (85 Hz)\n"
            "   Refresh_Rating = TOO_HIGH\n"
            "   Synced_Flip    = NO\n"
            "\n   Acceleration   = OFF\n"
            "      HARDWARE_SUPPORT_FAILURE\n"
            "      VID_BUFFER_ALLOC_FAILURE\n"
            "\n   Speed_Result   = SLOW\n"
            "      BLIT_IMAGE_SLOW\n"
            "      CPU_STORE_BYTE_SLOW\n");
  EXPECT_EQ(RankReport(records, 3), "");
  EXPECT_EQ(ModesList(records, true), "NONE");
  EXPECT_EQ(ModesList(records, false), "8-16");
  EXPECT_EQ(ConcludeInitialization(records, 75.0, false).code, VIREO_W_BAD_REFRESH_RATES);
  // The upper limit in the text is the maximum passed in, 75; the 85 Hz mode exceeds it and the
  // other is rated interlaced.
  EXPECT_EQ(ConcludeInitialization(records, 75.0, false).line,
            "Vireo_Initialization = WARNING ;= Bad monitor refresh rates. None within 45.000000 - 75.000000 Hz");
}

TEST(ModeReports, OldDirectDrawWithoutHardwareBlitsFailureSummary) {
  ModeRecords records{EmptyModeResult(), EmptyModeResult(), EmptyModeResult()};
  EXPECT_EQ(FailureSummary(records), "Error: No display modes were analyzed!\n");
  // Failure bits do not make a record present, so ranking still fails below. With none on the
  // 8-bit record the summary opens with the High Color sentence. A failure shared by two records
  // is printed once, and the flip test bit adds no line.
  records[1].failures = kFailNoBltSupport;
  records[2].failures = kFailNoBltSupport | kFailNoBltColorFillSupport | kFailFlipTest;
  EXPECT_FALSE(RankModes(records));
  EXPECT_EQ(FailureSummary(records),
            "Only High Color modes were analyzed!\n"
            "\n[Display Mode Failures:]\n"
            "   NO_BLT_SUPPORT_FAILURE\n"
            "   NO_BLTCOLORFILL_SUPPORT_FAILURE\n"
            "\n");
  // The other two records keep their failures, yet only those of the 8-bit record are now printed,
  // and the opening sentence is gone. The lines follow the summary's own order.
  records[0].failures = kFailSetModeTimedOut | kFailSetDisplayMode;
  EXPECT_EQ(FailureSummary(records),
            "\n[Display Mode Failures:]\n"
            "   SETDISPLAYMODE_FAILURE\n"
            "   SETMODE_TIMED_OUT_FAILURE\n"
            "\n");
  EXPECT_EQ(ConcludeInitialization(records, 61.0, false).code, VIREO_W_DISPLAY_EMULATED);
}

TEST(ModeReports, SystemMemoryReportGolden) {
  // Physical total and available, then the same for the page file. Of 64 Mb, 16 are free, so 48
  // are used, or 75 %. A page file of 0 gets no lines of its own, and the combined figures equal
  // the physical ones.
  MemoryFigures memory{64.0 * 1048576, 16.0 * 1048576, 0, 0};
  EXPECT_EQ(SystemMemoryReport(0, memory),
            "\n[System_Memory_00000:]\n"
            "   Physical_Used      =   48.000000 of   64.00 Mb =  75.00%\n"
            "   Combined_Used      =   48.000000 of   64.00 Mb =  75.00%\n\n"
            "   Physical_Available =   16.000000 of   64.00 Mb =  25.00%\n"
            "   Combined_Available =   16.000000 of   64.00 Mb =  25.00%\n\n");
  memory.pageFileTotal = 64.0 * 1048576;
  memory.pageFileAvailable = 48.0 * 1048576;
  // The page file now has 64 - 48 = 16 Mb in use, so the combined use is 48 + 16 = 64 of 128 Mb,
  // or 50 %. The report number is padded to five digits.
  const std::string withPageFile = SystemMemoryReport(12, memory);
  EXPECT_NE(withPageFile.find("[System_Memory_00012:]"), std::string::npos);
  EXPECT_NE(withPageFile.find("   PageFile_Used      =   16.000000 of   64.00 Mb =  25.00%\n"), std::string::npos);
  EXPECT_NE(withPageFile.find("   Combined_Used      =   64.000000 of  128.00 Mb =  50.00%\n\n"), std::string::npos);
  EXPECT_NE(withPageFile.find("   PageFile_Available =   48.000000 of   64.00 Mb =  75.00%\n"), std::string::npos);
}

}  // namespace
}  // namespace vireo
