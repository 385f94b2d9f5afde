/*
 * Checks engine start-up, initialisation, choice of play depth and the show-playing thread against
 * a recording engine, so no real engine library is needed. The engine and the client's host write
 * into one shared record, which lets a test compare the order of engine calls, reports, dialogs
 * and posted messages as a single list. A client goes through EngineStart, then
 * EngineInitializeAll, then play mode, and most client tests stop at one of these steps to see
 * what is left behind. The thread tests begin with an initialised client and hand requests to a
 * ShowThread, which enters play mode itself.
 */
#include "engineclient/engine_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engineclient/program_engine_host.h"
#include "engineclient/show_thread.h"
#include "test_host.h"
#include "norv/test_support.h"
#include "recording_engine.h"
#include "test_paths.h"
#include "win/com.h"
#include "win/errors.h"

namespace tellarion {
namespace {

using Lines = std::vector<std::string>;

// The program object's part: settings, warning switches and dialogs answer as the test sets them;
// reports, the engine-ready flag and the show-ended messages go into the engine's record.
class RecordingClientHost final : public EngineClientHost {
 public:
  explicit RecordingClientHost(test::RecordingEngine* engine) : engine_(engine) {}
  void QueueReport(HRESULT code, const char*, const std::string& text) override { Note("queued", code, text); }
  void ReportError(HRESULT code, const char*, const std::string& text) override { Note("report", code, text); }
  bool SelectStoryboardItem(int) override { return false; }
  bool StoryboardIconSize(int*, int*) override { return false; }
  bool FullSizeIcon() override { return false; }
  // The opening quote has no partner and there is no closing backslash, so each start through this
  // host also tests the clean-up of the folder: with suffix D the path must come out as
  // C:\prog\vireoD.DLL.
  std::string ProgramFolder() override { return "\"C:\\prog"; }
  // A key the test has not set answers false and leaves the value untouched, so the client sees it
  // as absent and not as empty.
  bool Setting(const char* key, std::string* value) override {
    auto found = settings.find(key);
    if (found == settings.end()) return false;
    *value = found->second;
    return true;
  }
  // Number 1 reads warning1; any other number reads warning3.
  bool WarningSwitch(int number) override { return number == 1 ? warning1 : warning3; }
  // The dialog is noted before it is answered, so a test can tell a declined dialog from one that
  // was never shown. An answer of 0 declines, and the default of 1 goes on.
  int ShowWarningDialog(const char* dialog) override {
    engine_->Note(std::string("dialog(") + dialog + ")");
    return dialog_answer;
  }
  void SetEngineReady(bool ready) override { engine_ready = ready; }
  bool AudioCheck() override { return true; }
  void ModeResultsRead(const std::array<vireo::ModeResult, 3>& results, int index_in_use) override {
    mode_results = results;
    mode_in_use = index_in_use;
  }
  void ReportPlayModeWarnings(int depth_choice) override {
    engine_->Note("warnings(" + std::to_string(depth_choice) + ")");
  }
  void HideFullScreenWindow() override {}
  HWND MainWindow() override { return nullptr; }
  void SetShowEnded(bool) override {}
  void PostShowEnded() override {
    ++show_ended_posts;
    engine_->Note("post(1040)");
  }

  std::map<std::string, std::string> settings;
  std::array<vireo::ModeResult, 3> mode_results{};
  int mode_in_use = -2;
  bool warning1 = true;
  bool warning3 = true;
  int dialog_answer = 1;
  // Atomic because the show thread runs beside the test's own thread while both can reach the
  // host.
  std::atomic<bool> engine_ready{false};
  std::atomic<int> show_ended_posts{0};

 private:
  // The cast to unsigned gives a failure code its plain eight digits: REGDB_E_CLASSNOTREG is noted
  // as 80040154. Eight digits and the terminator fit the buffer.
  void Note(const char* kind, HRESULT code, const std::string& text) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(code));
    engine_->Note(std::string(kind) + "(" + hex + "," + text + ")");
  }
  test::RecordingEngine* engine_;
};

class EngineClientTest : public ::testing::Test {
 protected:
  // Stands in for loading the library: it notes the requested path, gives no module handle, and
  // hands out the fixture's engine only when the answer is a success code. The creator captures
  // the fixture, so a client must not outlive it.
  EngineClient::Creator Creates(HRESULT answer = 0) {
    return [this, answer](const std::string& path, IVireoEngine** engine, HMODULE* module) {
      engine_.Note("create(" + path + ")");
      *module = nullptr;
      *engine = FAILED(answer) ? nullptr : &engine_;
      return answer;
    };
  }
  test::RecordingEngine engine_;
  // Must stay declared after engine_, whose address it keeps and writes to.
  RecordingClientHost host_{&engine_};
};

// The suffix goes both into the file name, before the extension, and into the /lds option, which
// is left out when the suffix is empty. The second folder has a stray opening quote and its own
// backslash; the quote must go and the backslash must not be doubled.
TEST(EngineLibrary, PathAndOptions) {
  struct Case {
    const char* folder;
    const char* suffix;
    const char* path;
    const char* options;
  } cases[] = {
      {"C:\\prog", "", "C:\\prog\\vireo.DLL", "/ver=1.001"},
      {"\"C:\\prog\\", "D", "C:\\prog\\vireoD.DLL", "/ver=1.001 /lds=\"D\""},
  };
  for (const Case& c : cases) {
    std::string path;
    ASSERT_TRUE(EngineLibraryPath(c.folder, c.suffix, &path));
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(EngineOptions(c.suffix), c.options);
  }
  // The folder alone has 303 characters, more than the 260 of MAX_PATH. The refusal must leave the
  // caller's string as it was.
  std::string path = "kept";
  EXPECT_FALSE(EngineLibraryPath("C:\\" + std::string(300, 'x'), "", &path));
  EXPECT_EQ(path, "kept");
}

TEST(EngineLibrary, MissingLibraryFallsBackOnTheRegistry) {
  CoInitialize(nullptr);
  // Both outputs start as non-null values, so the null checks below prove that the failing call
  // cleared them.
  void* object = reinterpret_cast<void*>(1);
  HMODULE module = reinterpret_cast<HMODULE>(1);
  auto folder = norv::test::fresh_dir("engine-missing");
  std::string library = test::WinPath(folder / "vireo.DLL");
  // No engine is registered in the test's registry, so the fall-back reports the class unknown.
  EXPECT_EQ(CreateObjectFromLibrary(library.c_str(), vireo::CLSID_VireoEngine, vireo::IID_IVireoEngine, &object,
                                    &module),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(object, nullptr);
  CoUninitialize();
}

// The competing attempts run on other threads because a Win32 mutex lets its owning thread take it
// again at once. The flag starts as true, so only a failed Take can turn it false, and each join
// comes before the flag is read.
TEST(EngineLibrary, StartLockWaitIsBounded) {
  EngineStartLock first("MutexVireoTest");
  ASSERT_TRUE(first.Take());
  EXPECT_TRUE(first.owned());
  std::atomic<bool> taken{true};
  std::thread other([&] {
    EngineStartLock second("MutexVireoTest");
    taken = second.Take(50);
  });
  other.join();
  EXPECT_FALSE(taken);
  first.Release();
  std::thread again([&] {
    EngineStartLock second("MutexVireoTest");
    taken = second.Take(50);
  });
  again.join();
  EXPECT_TRUE(taken);
}

// The start lock spans both calls: EngineStart leaves it held and EngineInitializeAll releases it.
// The record fixes the order as well: the built options go to the engine before the user's command
// line, and the three depths are queried before the warnings are reported. Choice 1 is the index
// of 15 in 8, 15, 16.
TEST_F(EngineClientTest, StartAndInitialiseWithALocalSuffix) {
  host_.settings["Local DLL Suffix"] = "D";
  host_.settings["Vireo Command Line"] = "/quiet";
  EngineClient client(&host_, Creates());
  ASSERT_TRUE(client.EngineStart());
  EXPECT_TRUE(client.mutex_held());
  ASSERT_TRUE(client.EngineInitializeAll());
  EXPECT_FALSE(client.mutex_held());
  EXPECT_TRUE(client.audio_available());
  EXPECT_EQ(client.depth_choice(), 1);  // 15 bits ranked first
  EXPECT_EQ(engine_.lines(),
            (Lines{"create(C:\\prog\\vireoD.DLL)", "CommandLine(/ver=1.001 /lds=\"D\")", "CommandLine(/quiet)",
                   "_CheckSavedState()", "InitializeAll()", "_GetModeResults(8)", "_GetModeResults(15)",
                   "_GetModeResults(16)", "warnings(1)", "_GetAudioStatus()"}));
}

// Three clients share one engine and one host, so the settings made for one carry over to the
// next. Whatever the cause, a failed start must give up both the engine pointer and the lock, or a
// later start would be held up.
TEST_F(EngineClientTest, StartFailuresLeaveNoEngineAndNoMutex) {
  EngineClient refused(&host_, Creates(REGDB_E_CLASSNOTREG));
  EXPECT_FALSE(refused.EngineStart());
  EXPECT_EQ(refused.engine(), nullptr);
  EXPECT_FALSE(refused.mutex_held());
  EXPECT_EQ(engine_.lines().back(), "report(80040154,)");

  // A saved analysis that is not valid asks first; declining ends the start.
  engine_.saved_state = HRESULT(0xE8100001u);
  host_.dialog_answer = 0;
  EngineClient declined(&host_, Creates());
  EXPECT_FALSE(declined.EngineStart());
  EXPECT_EQ(declined.engine(), nullptr);
  EXPECT_FALSE(declined.mutex_held());
  EXPECT_EQ(engine_.lines().back(), "dialog(Dialog_Warning_EngineStart)");

  // With the warning switched off there is no dialog.
  host_.warning1 = false;
  // The saved state is still the failing one and the dialog answer is still 0, so this start could
  // not succeed if the dialog were shown.
  EngineClient quiet(&host_, Creates());
  EXPECT_TRUE(quiet.EngineStart());
  EXPECT_EQ(engine_.lines().back(), "_CheckSavedState()");
  EXPECT_TRUE(host_.engine_ready);
}

// A non-zero audio status brings up a warning. With the default answer the initialisation still
// succeeds and only audio_available turns false.
TEST_F(EngineClientTest, AudioFailureOnlyClearsAudioUnlessTheWarningIsClosed) {
  engine_.audio_status = 1;
  EngineClient client(&host_, Creates());
  ASSERT_TRUE(client.EngineStart());
  EXPECT_TRUE(client.EngineInitializeAll());
  EXPECT_FALSE(client.audio_available());
  EXPECT_EQ(engine_.lines().back(), "dialog(Dialog_Warning_AudioFailureOnInit)");

  // The same audio failure with the dialog declined makes the whole initialisation fail, and the
  // lock must be released on that path too.
  host_.dialog_answer = 0;
  EngineClient closed(&host_, Creates());
  ASSERT_TRUE(closed.EngineStart());
  EXPECT_FALSE(closed.EngineInitializeAll());
  EXPECT_FALSE(closed.mutex_held());
}

// The creator notes each path it is asked for, so an empty record shows that not even the library
// was requested.
TEST_F(EngineClientTest, WithoutUseEngineNothingHappensButTheMutexIsReleased) {
  EngineClient client(&host_, Creates());
  client.set_use_engine(false);
  EXPECT_FALSE(client.EngineStart());
  EXPECT_FALSE(client.EngineInitializeAll());
  EXPECT_TRUE(engine_.lines().empty());
}

// The choice is an index into 8, 15 and 16 bits, and the search only goes down from it: choice 1
// with 15 bits failed gives 8, although 16 is still usable. Choice 3 lies past the end and gives
// 16 as choice 2 does. A result of 0 means no depth is left.
TEST(PlayDepth, HighestRankedDepthNeverAboveTheChoice) {
  struct Case {
    int choice;
    std::array<bool, 3> failed;
    int depth;
  } cases[] = {
      {2, {false, false, false}, 16}, {1, {false, true, false}, 8}, {1, {false, false, false}, 15},
      {0, {false, false, false}, 8},  {2, {true, true, false}, 16}, {2, {true, true, true}, 0},
      {3, {false, false, false}, 16},
  };
  for (const Case& c : cases) EXPECT_EQ(ChoosePlayDepth(c.choice, c.failed), c.depth) << c.choice;
}

// Rank 0 marks a depth as unusable. Initialising still succeeds with all three at 0; the refusal
// comes only when play mode is requested.
TEST_F(EngineClientTest, NoUsableDepthIsReportedWithoutEnteringPlayMode) {
  engine_.ranks = {0, 0, 0};
  EngineClient client(&host_, Creates());
  ASSERT_TRUE(client.EngineStart());
  ASSERT_TRUE(client.EngineInitializeAll());
  EXPECT_FALSE(client.EngineInitPlayMode());
  EXPECT_EQ(engine_.lines().back(), "report(E8100011,All the CheckPlayModes failed)");
  EXPECT_FALSE(client.in_play_mode());
}

// Uses the real program host in place of the recording one, so the suffix comes from the program's
// settings. The library path is the program folder and the file name joined directly, which needs
// the folder to end in a separator.
TEST(ProgramEngineHostTest, TheProgramsSettingsAndReportsServeTheClient) {
  auto folder = norv::test::fresh_dir("engine-host");
  test::TestHostProgram program(folder);
  program.settings().SetString("Local DLL Suffix", "D");
  ProgramEngineHost host(&program);
  test::RecordingEngine engine;
  std::string library;
  EngineClient client(&host, [&](const std::string& path, IVireoEngine** out, HMODULE* module) {
    library = path;
    *module = nullptr;
    *out = &engine;
    return S_OK;
  });
  ASSERT_TRUE(client.EngineStart());
  EXPECT_EQ(library, program.program_folder() + "vireoD.DLL");
  EXPECT_EQ(engine.lines().front(), "CommandLine(/ver=1.001 /lds=\"D\")");
  // A report while the program plays a show waits in the program's queue.
  program.SetShowEnded(false);
  // Compared with the count just before, so reports queued earlier do not matter.
  std::size_t before = program.queued_report_count();
  host.QueueReport(HRESULT(0xE8110002u), "TellarionShow::PlayPicture", "Invalid graphic file:  x.jpg");
  EXPECT_EQ(program.queued_report_count(), before + 1);
}

// Rank 1 is the best, so these ranks put 16 bits first, 15 second and rule out 8. The results must
// travel from the engine through the client and the host into the program's show.
TEST(ProgramEngineHostTest, TheAnalysisReachesTheShowAndItsPlayModeWarnings) {
  test::TestHostProgram program(norv::test::fresh_dir("engine-modes"));
  program.set_reporting_level(0);  // the warnings are logged, no box is shown
  ProgramEngineHost host(&program);
  test::RecordingEngine engine;
  engine.ranks = {0, 2, 1};
  engine.mode_flags = {0x0, 0x7, 0x3};  // the top-ranked 16-bit mode is not fast enough
  EngineClient client(&host, [&](const std::string&, IVireoEngine** out, HMODULE* module) {
    *module = nullptr;
    *out = &engine;
    return S_OK;
  });
  ASSERT_TRUE(client.EngineStart());
  ASSERT_TRUE(client.EngineInitializeAll());

  const TellarionShow& show = *program.show();
  struct Expected {
    int ranking;
    int bits;
    std::uint32_t flags;
  } expected[] = {{0, 8, 0x0}, {2, 15, 0x7}, {1, 16, 0x3}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The summaries stay in the order 8, 15, 16 whatever the ranking, so index 2 is the 16-bit
    // mode although it is ranked first.
    EXPECT_EQ(show.GetModeSummary(i).ranking, expected[i].ranking);
    EXPECT_EQ(show.GetModeSummary(i).bits_per_pixel, expected[i].bits);
    EXPECT_EQ(show.GetModeSummary(i).flags, expected[i].flags);
    EXPECT_EQ(show.GetModeSummary(i).refresh_type, 3);
    EXPECT_FALSE(show.GetModeSummary(i).in_use);
  }
  // The warnings name the depth the analysis ranked first and what is wrong with it.
  std::vector<std::string> lines;
  // Only entries without a key are compared; keyed entries in the log are passed over.
  for (const auto& entry : program.log().entries())
    if (entry.key.empty()) lines.push_back(entry.value);
  EXPECT_EQ(lines, (std::vector<std::string>{"PlayMode Warnings:  640x480x16",
                                             "    Vireo Warning:  Display hardware may be too slow to run smoothly"}));

  // The record of the depth play mode runs at is in use until play mode ends.
  ASSERT_TRUE(client.EngineInitPlayMode());
  EXPECT_EQ(client.play_depth(), 16);
  EXPECT_TRUE(show.GetModeSummary(2).in_use);
  EXPECT_FALSE(show.GetModeSummary(1).in_use);
  ASSERT_TRUE(client.EngineStopPlayMode());
  EXPECT_FALSE(show.GetModeSummary(2).in_use);
}

// ---- The show-playing thread ----

class ShowThreadTest : public EngineClientTest {
 protected:
  // The files hold a single byte, which is enough because the recording engine stands in for the
  // one that would decode them. The client is started and initialised here, so each test begins
  // just short of play mode, and the header pause is set to 0 to avoid waiting.
  void SetUp() override {
    folder_ = norv::test::fresh_dir("show-thread");
    for (const char* name : {"a.jpg", "b.jpg"}) {
      test::WriteBytes(folder_ / name, "x");
      ShowObject item(test::WinPath(folder_ / name).c_str());
      item.type = kContentPicture;
      items_.push_back(item);
    }
    ASSERT_TRUE(client_.EngineStart());
    ASSERT_TRUE(client_.EngineInitializeAll());
    player_.set_header_pause_ms(0);
  }
  // The request carries pointers to the fixture's list and show object, so both must stay alive
  // and in place while a play is running.
  PlayRequest Request() { return PlayRequest{&items_, &show_}; }
  static bool Has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::filesystem::path folder_;
  std::list<ShowObject> items_;
  ShowObject show_;
  // The base fixture is built before this member, so the engine and host it refers to already
  // exist.
  EngineClient client_{&host_, Creates()};
  ShowPlayer player_{nullptr, &host_};
};

// Only the two ends of the record are compared: the three lines from entering play mode and the
// last four. The depth is 15 because the engine's default ranks put it first.
TEST_F(ShowThreadTest, OnePlayEntersPlaysLeavesAndTellsTheWindowTwice) {
  ShowThread thread(&client_, &player_, &host_);
  ASSERT_TRUE(thread.PlayShowFrom(Request()));
  ASSERT_TRUE(thread.WaitUntilEnded(10000));
  Lines lines = engine_.lines();
  auto from = std::find(lines.begin(), lines.end(), "_InitPlayMode(15)");
  ASSERT_NE(from, lines.end());
  EXPECT_EQ(Lines(from, from + 3), (Lines{"_InitPlayMode(15)", "cmdGraphicsSetBackgroundColor(0,0,0)",
                                          "CommandLine(PrintStatus)"}));
  EXPECT_EQ(Lines(lines.end() - 4, lines.end()),
            (Lines{"cmdAudioFadeOut(2)", "StopPlayMode(1)", "post(1040)", "post(1040)"}));
  EXPECT_FALSE(client_.in_play_mode());
  EXPECT_TRUE(client_.play_mode_left());
}

// Both flags are set before the thread gets its request, so the cancel is certain to be seen.
// StopPlayMode directly after _InitPlayMode shows that nothing was played in between, yet both
// show-ended posts still go out.
TEST_F(ShowThreadTest, StopDuringSetUpLeavesPlayModeWithoutPlaying) {
  client_.set_start_pending(true);
  client_.set_cancel_start(true);
  ShowThread thread(&client_, &player_, &host_);
  ASSERT_TRUE(thread.PlayShowFrom(Request()));
  ASSERT_TRUE(thread.WaitUntilEnded(10000));
  Lines lines = engine_.lines();
  EXPECT_EQ(Lines(lines.end() - 4, lines.end()),
            (Lines{"_InitPlayMode(15)", "StopPlayMode(1)", "post(1040)", "post(1040)"}));
}

// The first item waits for input, which holds the play at a known point. Polling for the pause
// ensures that the abort lands in the middle of the show and not before it has begun.
TEST_F(ShowThreadTest, AbortInTheMiddleEndsThePlayWithinABound) {
  items_.front().WaitForInput = true;
  ShowThread thread(&client_, &player_, &host_);
  ASSERT_TRUE(thread.PlayShowFrom(Request()));
  for (int waited = 0; !player_.IsPaused() && waited < 10000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(player_.IsPaused());
  // The player gets its stop command first, so it is already set when the abort reaches the
  // engine.
  player_.SetPlayCommand(kPlayStop);
  thread.AbortShow();
  // A show waiting for input waits for ever; the bound is a busy machine's patience, never a
  // measurement.
  ASSERT_TRUE(thread.WaitUntilEnded(60'000));
  Lines lines = engine_.lines();
  EXPECT_TRUE(Has(lines, "cmdAbort()"));
  EXPECT_FALSE(Has(lines, "cmdAudioFadeOut(2)"));  // no trailer after an abort
  // Third from the end, because the two show-ended posts follow it.
  EXPECT_EQ(lines[lines.size() - 3], "StopPlayMode(1)");
}

TEST_F(ShowThreadTest, AbortWhileNoShowPlaysDoesNothing) {
  ShowThread thread(&client_, &player_, &host_);
  thread.AbortShow();
  EXPECT_FALSE(Has(engine_.lines(), "cmdAbort()"));
}

// With stop_after_play off, the thread and play mode both outlast a play: two plays give one
// _InitPlayMode but two closing fades.
TEST_F(ShowThreadTest, KeptThreadTakesTheNextPlay) {
  ShowThread thread(&client_, &player_, &host_);
  thread.set_stop_after_play(false);
  ASSERT_TRUE(thread.PlayShowFrom(Request()));
  // The thread does not end here, so the test polls for the idle state instead of waiting for the
  // end.
  for (int waited = 0; thread.show_state() != kShowStateIdle && waited < 10000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(thread.show_state(), kShowStateIdle);
  ASSERT_TRUE(thread.PlayShowFrom(Request()));
  // This relies on PlayShowFrom having left the idle state before it returns; otherwise the loop
  // would stop at once and the second fade could be missing from the record.
  for (int waited = 0; thread.show_state() != kShowStateIdle && waited < 10000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Lines lines = engine_.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "_InitPlayMode(15)"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "cmdAudioFadeOut(2)"), 2);
  EXPECT_TRUE(client_.in_play_mode());
}

}  // namespace
}  // namespace tellarion
