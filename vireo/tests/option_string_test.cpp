// The option string, as one table of edge cases.
#include <gtest/gtest.h>

#include <functional>

#include "base/option_string.h"
#include "base/vireo_state.h"
#include "log_test_support.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

using test::Crlf;
using test::LogTest;

// Written by the wait mode hook. It starts at a value no row passes, so finding 2 later proves
// that the hook ran.
int g_waitMode = -100;

TEST_F(LogTest, OptionStringEdgeCases) {
  // Installed once, before the loop. The hook has to outlive the state object, which is destroyed
  // before every row, because the /fwm=2 row near the end still expects the call.
  SetOptionHooks({nullptr, [](int mode) { g_waitMode = mode; }});
  struct Case {
    const char* options;
    HRESULT result;
    // Null in rows where only the result code matters; the loop tests for that before calling it.
    std::function<void(const VireoState&)> check;
  };
  const Case cases[] = {
      {nullptr, S_OK, [](const VireoState& s) { EXPECT_EQ(s.versionMajor, 1u); }},
      {"", S_OK, [](const VireoState& s) { EXPECT_EQ(s.priorityClass, 256u); }},
      {"/ver=1.001", S_OK,
       [](const VireoState& s) {
         EXPECT_EQ(s.versionMajor, 1u);
         // The part after the point counts in thousandths: 1.001 gives 1 here, and 1.5 gives 500
         // below.
         EXPECT_EQ(s.versionMinor, 1);
       }},
      {"/VER=2", S_OK,
       [](const VireoState& s) {
         EXPECT_EQ(s.versionMajor, 2u);
         EXPECT_EQ(s.versionMinor, 0);
       }},
      {"version = 1.5", S_OK,
       [](const VireoState& s) {
         EXPECT_EQ(s.versionMajor, 1u);
         EXPECT_EQ(s.versionMinor, 500);
       }},
      {"/ESP", VIREO_E_BAD_OPTION_VALUE, [](const VireoState& s) { EXPECT_EQ(s.enableStatusPrints, 0); }},
      {"/esp /status", VIREO_E_BAD_OPTION_VALUE, nullptr},
      {"/STATUS", S_OK, nullptr},
      {"/esp=1 /status", S_OK, [](const VireoState& s) { EXPECT_EQ(s.enableStatusPrints, 1); }},
      {"/lds=\"Beta Two\"", S_OK, [](const VireoState& s) { EXPECT_EQ(s.localDllSuffix, "Beta Two"); }},
      {"/lds=BetaTwo", S_OK, [](const VireoState& s) { EXPECT_EQ(s.localDllSuffix, "BetaTwo"); }},
      {"LOCALDLLSUFFIX \"BetaTwo\"", S_OK, [](const VireoState& s) { EXPECT_EQ(s.localDllSuffix, "BetaTwo"); }},
      {"/lds=one /lds=two", S_OK, [](const VireoState& s) { EXPECT_EQ(s.localDllSuffix, "two"); }},
      // A quote without its partner ends at the end of the string.
      {"/lds=\"open end", S_OK, [](const VireoState& s) { EXPECT_EQ(s.localDllSuffix, "open end"); }},
      {"/lds=", VIREO_E_BAD_OPTION_VALUE, nullptr},
      {"FXPRIORITYCLASS 1", S_OK, [](const VireoState& s) { EXPECT_EQ(s.priorityClass, 32u); }},
      {"/pc=0 /pr=0 /pb=6 /pal=3 /pah=1", S_OK,
       [](const VireoState& s) {
         // The numbers are indexes into lists, not priorities. Class index 0 gives 64 and index 1,
         // in the row above, gives 32. For the thread priorities, 0 gives -15, 1 gives -2, 3 gives
         // 0 and 6 gives 15.
         EXPECT_EQ(s.priorityClass, 64u);
         EXPECT_EQ(s.renderPriority, -15);
         EXPECT_EQ(s.busyPriority, 15);
         EXPECT_EQ(s.audioLowPriority, 0);
         EXPECT_EQ(s.audioHighPriority, -2);
       }},
      // Indexes outside their lists are bad values.
      {"/pc=4", VIREO_E_BAD_OPTION_VALUE, [](const VireoState& s) { EXPECT_EQ(s.priorityClass, 256u); }},
      {"/pr=7", VIREO_E_BAD_OPTION_VALUE, nullptr},
      {"/pb=-1", VIREO_E_BAD_OPTION_VALUE, nullptr},
      {"/fc=2 /fb=5 /dl=1\\/dh=7", S_OK,
       [](const VireoState& s) {
         // This option keeps its number, while /fb=5 and /dh=7 are stored as 1, so those act as
         // plain switches. The row also shows that a backslash may separate two options.
         EXPECT_EQ(s.debugFlipViaColor0, 2);
         EXPECT_EQ(s.debugFlipViaBlit, 1);
         EXPECT_EQ(s.disable256Color, 1);
         EXPECT_EQ(s.disableHighColor, 1);
       }},
      {"/msf=-3x /mse==  4", S_OK,
       [](const VireoState& s) {
         // Reading a number stops at the first character that cannot belong to it, so "-3x" is -3.
         // The next option shows that a doubled equals sign and spaces before the value are
         // skipped.
         EXPECT_EQ(s.minSkipFlipFields, -3);
         EXPECT_EQ(s.minSkipEffectsFields, 4);
       }},
      {"/et=abc", VIREO_E_BAD_OPTION_VALUE, [](const VireoState& s) { EXPECT_EQ(s.errorTest, 0); }},
      {"/et=99999999999", VIREO_E_BAD_OPTION_VALUE, nullptr},
      {"/sys=1 /bogus /ofs=1", VIREO_E_UNKNOWN_OPTION,
       [](const VireoState& s) {
         EXPECT_EQ(s.sysMemBuffers, 1);  // read before the failure
         // Reading stops at the unknown option, so the /ofs=1 behind it is not applied. What came
         // before it stays in force.
         EXPECT_EQ(s.oldFadeSpeed, 0);
       }},
      {"=3", VIREO_E_UNKNOWN_OPTION, nullptr},
      {"/fxs=1 /et=12 /fwm=2", S_OK,
       [](const VireoState& s) {
         EXPECT_EQ(s.debugFxSpeed, 1);
         EXPECT_EQ(s.errorTest, 12);
         EXPECT_EQ(s.forceWaitMode, 2);
         // The value goes to both the state and the hook.
         EXPECT_EQ(g_waitMode, 2);
       }},
      {"/ver=-1", VIREO_E_BAD_OPTION_VALUE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options != nullptr ? c.options : "(null)");
    // Gives each row a state with default values. Without this, the class 64 set by /pc=0 would
    // still be there when the /pc=4 row expects the default 256.
    DestroyVireoState();
    EXPECT_EQ(CommandLine(c.options), c.result);
    // CommandLine creates the state itself and leaves it in place even when it returns an error.
    // The check below dereferences the pointer, hence the fatal assertion.
    ASSERT_NE(GetVireoState(), nullptr);
    if (c.check) c.check(*GetVireoState());
  }
  // The cursor switch is reached through its own function and not through the state, so the test
  // sets it to 0 itself, before and after, and leaves nothing behind for other tests.
  DisableShowCursor().store(0);
  EXPECT_EQ(CommandLine("/dsc=1"), S_OK);
  EXPECT_EQ(DisableShowCursor().load(), 1);
  DisableShowCursor().store(0);
  DestroyVireoState();
}

TEST_F(LogTest, UnknownOptionsAreLoggedOnlyOutsidePlayModeOrWithStatusPrints) {
  DestroyVireoState();
  ASSERT_EQ(EnsureVireoState(), S_OK);
  GetVireoState()->abortFlag = 0;  // in play mode
  EXPECT_EQ(CommandLine("/ver=1 /nothing"), VIREO_E_UNKNOWN_OPTION);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "excerpt.txt"));
  // Options take effect as they are read: /esp=1 turns status prints on in time for the unknown
  // option behind it to be logged, although play mode is still on.
  EXPECT_EQ(CommandLine("/esp=1 /Nothing=2"), VIREO_E_UNKNOWN_OPTION);
  // Status prints go off again so that the next line can be logged only because play mode has
  // ended.
  GetVireoState()->enableStatusPrints = 0;
  GetVireoState()->abortFlag = 1;
  EXPECT_EQ(CommandLine("/whatever"), VIREO_E_UNKNOWN_OPTION);
  // The log quotes the whole command line, but the warning names the option alone, in the case it
  // was typed and without "=2". The first call, made in play mode, must have left no entry.
  EXPECT_EQ(Excerpt(), Crlf("\nCommand line = \"/esp=1 /Nothing=2\"\nWARNING: = Unknown command \"/Nothing\"\n\n"
                            "\nCommand line = \"/whatever\"\nWARNING: = Unknown command \"/whatever\"\n\n"));
  DestroyVireoState();
}

TEST(VireoState, StartsWithTheDocumentedValues) {
  // Dirties one record first, so that the 0 found after EnsureVireoState proves the records were
  // cleared and not merely unused.
  ModeResults()[1].flags = kModePresent;
  SetAnalysisLoaded(false);
  DestroyVireoState();
  ASSERT_EQ(EnsureVireoState(), S_OK);
  const VireoState& s = *GetVireoState();
  EXPECT_EQ(ModeResults()[1].flags, 0u);  // cleared without a loaded analysis
  EXPECT_EQ(ModeResults()[1].size, 216u);
  EXPECT_EQ(s.blackIndex, 100);
  EXPECT_EQ(s.audioStatus.load(), 1);
  EXPECT_EQ(s.audioStopRequest.load(), 1);
  EXPECT_EQ(s.abortFlag.load(), 1);
  EXPECT_EQ(s.minSkipFlipFields, -1);
  EXPECT_EQ(s.audioLowPriority, -15);
  EXPECT_EQ(ModeResultForDepth(8), &ModeResults()[0]);
  EXPECT_EQ(ModeResultForDepth(16), &ModeResults()[2]);
  // A depth without a record gives null, so callers must test the pointer.
  EXPECT_EQ(ModeResultForDepth(24), nullptr);
  EXPECT_EQ(CurrentPlayDepth(), 0);
  // The cleared record gets its depth by hand before it becomes the current mode; CurrentPlayDepth
  // must then give 15 instead of the 0 of a fresh state.
  ModeResults()[1].depth = 15;
  GetVireoState()->currentMode = ModeResultForDepth(15);
  EXPECT_EQ(CurrentPlayDepth(), 15);
  DestroyVireoState();
}

}  // namespace
}  // namespace vireo
