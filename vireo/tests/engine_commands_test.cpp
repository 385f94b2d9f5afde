// The engine's command surface as a client sees it through the server: refusals of handles and
// parameters, commands before a mode, every error-test hook, and the records and buffers the
// engine hands back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "support/effect_writer.h"
#include "support/engine_client.h"
#include "support/rjv_writer.h"
#include "vireo/vireo_codes.h"
#include "win/ddraw.h"
#include "win/file.h"
#include "win/user.h"

namespace vireo {
namespace {

// The initialiser runs before main, so the clock choice is in the environment before any test
// builds an engine client. The last argument, 1, overwrites a value already set outside, and the
// constant holds whether setenv succeeded, which SetUp asserts.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// CREATE_ALWAYS truncates a file of the same name, and the handle is closed before the path is
// returned, so the engine can open the file although the share mode here is 0.
std::string SaveFixture(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = (norv::test::fresh_dir("engine_files") / name).string();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return path;
}

// SetUp only passes options and does not start the engine, so each test picks its own state:
// Initialize() for a started engine with no mode, Play() for one that can draw, or its own
// InitializeAll when the start itself is under test.
class EngineCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual);
    ASSERT_NE(engine_.get(), nullptr) << "vireo.so did not give the engine class";
    ASSERT_EQ(engine_->CommandLine("/dsc=1"), S_OK);
  }
  void TearDown() override { engine_->UninitializeAll(); }

  // SUCCEEDED is used rather than S_OK because a start may answer with a success code other than
  // S_OK.
  void Initialize() { ASSERT_TRUE(SUCCEEDED(engine_->InitializeAll(engine_.window()))); }
  // The ASSERT macros return from the enclosing function and so compile only in void helpers like
  // this one. The loaders below return a handle and therefore use EXPECT.
  void Play(int depth = 16) {
    Initialize();
    int window = 0;
    ASSERT_EQ(engine_->_InitPlayMode(depth, &window), S_OK);
    EXPECT_NE(window, 0);
  }
  // Returns the handle the engine gave, or 0, which is never a valid handle, if the command
  // failed.
  int LoadColour(int red, int green, int blue) {
    int gfx = 0;
    EXPECT_EQ(engine_->cmdGraphicsLoadColor(red, green, blue, &gfx), S_OK);
    return gfx;
  }
  // The image bytes go into the wipe_ member rather than a local, so the pointer given to the
  // engine still points at them after this helper returns. A second call replaces them.
  int LoadWipe() {
    wipe_ = test::EffectWriter::Write(test::WipeByBlits(4, 0)).bytes;
    int efx = 0;
    EXPECT_EQ(engine_->cmdEffectsLoadMemory(wipe_.data(), int(wipe_.size()), &efx), S_OK);
    return efx;
  }

  test::EngineClient engine_;
  // Destroyed before engine_, being declared after it, but TearDown has uninitialised the engine
  // by then.
  std::vector<std::uint8_t> wipe_;
};

TEST_F(EngineCommandsTest, HandlesOutsideTheTenSlotsAndEmptySlotsAreRefused) {
  Play();
  const int efx = LoadWipe();
  const int gfx = LoadColour(1, 2, 3);
  ASSERT_GT(efx, 0);
  ASSERT_GT(gfx, 0);
  // Each entry puts the handle under test in one position only. Where a command takes both an
  // effect and a graphic, the other argument is the valid efx or gfx, so the refusal can only be
  // due to the handle being tried.
  const std::vector<std::pair<const char*, std::function<HRESULT(int)>>> commands = {
      {"cmdGraphicsFree", [&](int h) { return engine_->cmdGraphicsFree(h); }},
      {"cmdEffectsCutToGraphic", [&](int h) { return engine_->cmdEffectsCutToGraphic(h); }},
      {"cmdEffectsPlay effect", [&](int h) { return engine_->cmdEffectsPlay(h, gfx, 1); }},
      {"cmdEffectsPlay graphic", [&](int h) { return engine_->cmdEffectsPlay(efx, h, 1); }},
      {"cmdEffectsFree", [&](int h) { return engine_->cmdEffectsFree(h); }},
      {"cmdEffectsCrossFade", [&](int h) { return engine_->cmdEffectsCrossFade(h, 0.1); }},
      {"cmdEffectsFadeFromColor", [&](int h) { return engine_->cmdEffectsFadeFromColor(h, 0, 0, 0, 0.1); }},
      {"cmdEffectsGetInfo", [&](int h) { return engine_->cmdEffectsGetInfo(h, nullptr); }},
      {"cmdEffectsGetObject", [&](int h) {
         // Starts as a non-null value, so the null seen afterwards proves that the refused call
         // cleared it.
         void* object = reinterpret_cast<void*>(1);
         const HRESULT result = engine_->cmdEffectsGetObject(h, &object);
         EXPECT_EQ(object, nullptr);
         return result;
       }},
      {"cmdEffectsStepBegin effect", [&](int h) { return engine_->cmdEffectsStepBegin(h, gfx); }},
      {"cmdEffectsStepBegin graphic", [&](int h) { return engine_->cmdEffectsStepBegin(efx, h); }},
      {"cmdEffectsStepFrame", [&](int h) { return engine_->cmdEffectsStepFrame(h, 0, nullptr); }},
      {"cmdEffectsStepEnd", [&](int h) { return engine_->cmdEffectsStepEnd(h); }},
      {"cmdEffectsSetSource effect", [&](int h) { return engine_->cmdEffectsSetSource(h, gfx, 0); }},
      {"cmdEffectsSetSource graphic", [&](int h) { return engine_->cmdEffectsSetSource(efx, h, 0); }},
  };
  // 0, negative and past-the-end handles, and a valid but empty slot.
  for (const int handle : {0, -1, 11, 1000000, 9})
    for (const auto& [name, command] : commands)
      EXPECT_EQ(command(handle), VIREO_E_INVALID_HANDLE) << name << " with handle " << handle;
}

TEST_F(EngineCommandsTest, CommandsBeforeAnyModeAnswerThePlayDepthCode) {
  Initialize();
  // Output handles start at -1 throughout this test, so a 0 afterwards was written by the refused
  // command and not left over.
  int id = -1;
  EXPECT_EQ(engine_->cmdGraphicsLoadColor(1, 2, 3, &id), VIREO_E_PLAY_DEPTH);
  EXPECT_EQ(id, 0);
  id = -1;
  EXPECT_EQ(engine_->cmdGraphicsLoadFile("none.jpg", 1, 0.5, 0.5, 0, &id), VIREO_E_PLAY_DEPTH);
  EXPECT_EQ(id, 0);
  std::vector<std::uint8_t> wipe = test::EffectWriter::Write(test::WipeByBlits(4, 0)).bytes;
  id = -1;
  EXPECT_EQ(engine_->cmdEffectsLoadMemory(wipe.data(), int(wipe.size()), &id), VIREO_E_PLAY_DEPTH);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(engine_->cmdEffectsCutToColor(1, 2, 3), VIREO_E_PLAY_DEPTH);
  EXPECT_EQ(engine_->cmdEffectsFadeToColor(1, 2, 3, 0.1), VIREO_E_PLAY_DEPTH);
  EXPECT_EQ(engine_->cmdGraphicsMakeIcon("icon.bmp", 32, 24), VIREO_E_PLAY_DEPTH);
  // The size is filled in so that the record itself gives no reason for refusal, leaving the
  // absent mode as the cause.
  FadeFXInfo info{};
  info.size = sizeof info;
  EXPECT_EQ(engine_->cmdGetCrossFadeFXinfo(1.0, &info), VIREO_E_PLAY_DEPTH);
  // A load depth is enough to load, not to draw.
  ASSERT_EQ(engine_->_SetLoadDepth(16), S_OK);
  // Handle 1 also shows that the refused loads above did not use up a slot.
  EXPECT_EQ(LoadColour(1, 2, 3), 1);
  EXPECT_EQ(engine_->cmdEffectsCutToGraphic(1), VIREO_E_PLAY_DEPTH);
  EXPECT_EQ(engine_->_SetLoadDepth(24), VIREO_E_PLAY_DEPTH);
}

TEST_F(EngineCommandsTest, BadFlagsAndCountsAreUnsupportedParameters) {
  Play();
  // No file any.jpg is made here, so getting the parameter code instead of a file error shows that
  // the flags are checked first.
  for (const int flags : {1, 2, 12, 13}) {
    int gfx = -1;
    EXPECT_EQ(engine_->cmdGraphicsLoadFile("any.jpg", 1, 0.5, 0.5, flags, &gfx), VIREO_E_UNSUPPORTED_PARAMETERS)
        << flags;
    EXPECT_EQ(gfx, 0);
  }
  const char* files[5] = {"a", "b", "c", "d", "e"};
  int efx = -1;
  EXPECT_EQ(engine_->cmdEffectsLoadFileWithSources("fx.nfx", files, 5, &efx), VIREO_E_UNSUPPORTED_PARAMETERS);
  EXPECT_EQ(efx, 0);
  // A good image, the same one LoadWipe loads successfully below, so the count of five sources is
  // what gets refused.
  std::vector<std::uint8_t> wipe = test::EffectWriter::Write(test::WipeByBlits(4, 0)).bytes;
  EXPECT_EQ(engine_->cmdEffectsLoadMemoryWithSources(wipe.data(), int(wipe.size()), files, 5, &efx),
            VIREO_E_UNSUPPORTED_PARAMETERS);
  const int effect = LoadWipe();
  // The graphic is loaded while the arguments are evaluated, so both handles are valid and only
  // the source index 4 is wrong.
  EXPECT_EQ(engine_->cmdEffectsSetSource(effect, LoadColour(0, 0, 0), 4), VIREO_E_UNSUPPORTED_PARAMETERS);
  // A display mode that the display does not list.
  EXPECT_EQ(engine_->Reserved34(1, 2, 3, 4), DDERR_INVALIDMODE);
}

// Operation 34 sets the desktop's display mode to one the display lists, at the display's depth
// when it lists none of the depth asked; the desktop's own mode switches back. The top-level
// windows hear of each switch.
TEST_F(EngineCommandsTest, TheDesktopModeSwitchesToAListedModeAndBack) {
  const int own_width = GetSystemMetrics(SM_CXSCREEN), own_height = GetSystemMetrics(SM_CYSCREEN);
  // If the desktop were already 640 wide, the checks after the switch could pass without any
  // switch happening.
  ASSERT_NE(own_width, 640);
  int width = 0, height = 0, depth = 0, rate = 0;
  ASSERT_EQ(engine_->_GetDesktopMode(&width, &height, &depth, &rate), S_OK);
  // Static because the window procedure must convert to a plain function pointer, so its lambda
  // can capture nothing. It is cleared because it would keep its messages if the test ran again in
  // the same process.
  static std::vector<LPARAM> g_heard;
  g_heard.clear();
  WNDCLASSA listener{};
  listener.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    if (message == WM_DISPLAYCHANGE) g_heard.push_back(lparam);
    return DefWindowProcA(hwnd, message, wparam, lparam);
  };
  listener.lpszClassName = "DisplayListener";
  RegisterClassA(&listener);
  // Created without a parent so that it is a top-level window, the kind that receives
  // WM_DISPLAYCHANGE. It is never made visible.
  HWND window = CreateWindowExA(0, "DisplayListener", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // Drains the queue without blocking. It has to run before g_heard is read, since the listener's
  // procedure may not have been called until then.
  auto pump = [] {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  };

  EXPECT_EQ(engine_->Reserved34(640, 480, 16, 60), S_OK);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  // dmSize must be set before the call. Only the width is compared, not the depth, because the
  // display may use its own depth in place of the 16 asked for.
  DEVMODEA now{};
  now.dmSize = sizeof now;
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &now));
  EXPECT_EQ(now.dmPelsWidth, 640u);
  pump();
  ASSERT_EQ(g_heard.size(), 1u);
  // The message packs the width in the low word and the height in the high word: 640 by 480 is
  // 0x01E00280.
  EXPECT_EQ(g_heard.back(), MAKELPARAM(640, 480));

  // Uses the values read before the first switch, which also leaves the desktop as it was for
  // later tests in the process.
  EXPECT_EQ(engine_->Reserved34(DWORD(width), DWORD(height), DWORD(depth), DWORD(rate)), S_OK);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), own_width);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), own_height);
  pump();
  // The count rises from 1 to 2, so each switch is announced exactly once.
  ASSERT_EQ(g_heard.size(), 2u);
  EXPECT_EQ(g_heard.back(), MAKELPARAM(own_width, own_height));
  DestroyWindow(window);
}

TEST_F(EngineCommandsTest, TheEleventhGraphicFailsUntilASlotIsFreed) {
  Play();
  // Handles are slot numbers counted from 1, and on an empty table the i-th load gets handle i.
  // After the tenth, the table is full; freeing 4 leaves one hole, so the next load must return 4.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(LoadColour(i, i, i), i);
  int gfx = -1;
  EXPECT_EQ(engine_->cmdGraphicsLoadColor(0, 0, 0, &gfx), VIREO_E_NO_FREE_HANDLE);
  EXPECT_EQ(gfx, 0);
  EXPECT_EQ(engine_->cmdGraphicsFree(4), S_OK);
  EXPECT_EQ(LoadColour(0, 0, 0), 4);
}

TEST_F(EngineCommandsTest, AnOccupiedAuxSourceGivesItsOldPictureBackFirst) {
  Play();
  const int efx = LoadWipe();
  // Round 0 fills source 2, and rounds 1 and 2 each replace the graphic already there. Every round
  // loads a new graphic because the previous handle no longer names one.
  for (int round = 0; round < 3; ++round) {
    const int gfx = LoadColour(round, 0, 0);
    ASSERT_EQ(engine_->cmdEffectsSetSource(efx, gfx, 2), S_OK);
    // The graphic moved: its slot is empty again.
    EXPECT_EQ(engine_->cmdGraphicsFree(gfx), VIREO_E_INVALID_HANDLE);
  }
  // The leak checker at exit sees whether the two replaced surfaces were released.
  EXPECT_EQ(engine_->cmdEffectsFree(efx), S_OK);
}

// One row of the hook table: the ERRORTEST number, the code it must produce, and the command that
// meets the hook. The command takes the engine as a parameter, so the rows need not capture the
// fixture.
struct HookCase {
  int errorTest;
  HRESULT expected;
  std::function<HRESULT(IVireoEngine&)> command;
};

TEST_F(EngineCommandsTest, EachErrorTestHookGivesItsCode) {
  // The files named here are never created, and some commands would succeed without their hook:
  // loading a colour works in play mode, so E_OUTOFMEMORY can only come from hook 8.
  const std::vector<HookCase> cases = {
      {4, VIREO_W_DISPLAY_EMULATED, [](IVireoEngine& e) { double hz = 0; return e._CheckPlayMode(16, &hz); }},
      {5, 1, [](IVireoEngine& e) { return e._GetAudioStatus(); }},
      {6, VIREO_E_PLAY_DEPTH, [](IVireoEngine& e) { int w = 0; return e._InitPlayMode(16, &w); }},
      {7, VIREO_E_LOAD_PICTURE, [](IVireoEngine& e) { int g = 0; return e.cmdGraphicsLoadFile("x.jpg", 1, .5, .5, 0, &g); }},
      {8, E_OUTOFMEMORY, [](IVireoEngine& e) { int g = 0; return e.cmdGraphicsLoadColor(1, 1, 1, &g); }},
      {9, VIREO_E_FILE_FORMAT, [](IVireoEngine& e) { int f = 0; return e.cmdEffectsLoadFile("x.nfx", &f); }},
      {10, VIREO_E_INVALID_HANDLE, [](IVireoEngine& e) { return e.cmdEffectsPlay(1, 1, 1); }},
      {11, VIREO_E_FADE_FAILED, [](IVireoEngine& e) { return e.cmdEffectsCrossFade(1, 0.1); }},
      {12, VIREO_W_AUDIO_NONFUNCTIONAL, [](IVireoEngine& e) { return e.cmdAudioPlayBackground("x.wav", 1, .5, 0); }},
      {13, VIREO_E_AUDIO_THREAD, [](IVireoEngine& e) { return e.cmdAudioPlayBackgroundEx("x.wav", 1, .5, 0, 0); }},
      {14, VIREO_W_AUDIO_NONFUNCTIONAL, [](IVireoEngine& e) { return e.cmdAudioPlayOverlay("x.wav", 1, .5, 0); }},
      {15, VIREO_E_AUDIO_THREAD, [](IVireoEngine& e) { return e.cmdAudioPlayOverlay("x.wav", 1, .5, 0); }},
      {16, VIREO_W_WAIT_TIME_PASSED, [](IVireoEngine& e) { return e.cmdTimerWait(5); }},
      {17, VIREO_E_TIME_SET_EVENT, [](IVireoEngine& e) { return e.cmdTimerWait(5); }},
  };
  Play();
  for (const HookCase& hook : cases) {
    const std::string option = "ERRORTEST=" + std::to_string(hook.errorTest);
    // Each option replaces the number set before it, so no reset is needed between rows. The 0
    // after the loop turns the hooks off before TearDown.
    ASSERT_EQ(engine_->CommandLine(option.c_str()), S_OK);
    EXPECT_EQ(hook.command(*engine_.get()), hook.expected) << option;
  }
  ASSERT_EQ(engine_->CommandLine("ERRORTEST=0"), S_OK);
}

TEST_F(EngineCommandsTest, StartUpHooksFailOrWarnTheWholeStart) {
  ASSERT_EQ(engine_->CommandLine("ERRORTEST=1"), S_OK);
  // Both starts are compared with an exact code, since Initialize() would accept any success code
  // and hide which one came back.
  EXPECT_EQ(engine_->InitializeAll(engine_.window()), VIREO_E_CPU_REQUIREMENTS);
  // The failure tore the engine down; the options went with it and a new start is possible.
  ASSERT_EQ(engine_->CommandLine("/dsc=1 ERRORTEST=3"), S_OK);
  EXPECT_EQ(engine_->InitializeAll(engine_.window()), VIREO_W_NO_IDEAL_MODES);
}

TEST_F(EngineCommandsTest, RecordsAreCopiedUpToTheRoomTheCallerOffers) {
  Play();
  ModeResult mode{};
  // The caller states its room in size. With 8 bytes offered, depth lies beyond them and must keep
  // its marker 77; with 1000 offered, size comes back cut to kModeResultSize and depth is filled
  // in as 16.
  mode.size = 8;
  mode.depth = 77;
  ASSERT_EQ(engine_->_GetModeResults(16, &mode), S_OK);
  EXPECT_EQ(mode.size, 8u);
  EXPECT_EQ(mode.depth, 77) << "nothing past the offered room is written";
  mode.size = 1000;
  ASSERT_EQ(engine_->_GetModeResults(16, &mode), S_OK);
  EXPECT_EQ(mode.size, kModeResultSize);
  EXPECT_EQ(mode.depth, 16);
  FadeFXInfo info{};
  info.size = sizeof info;
  ASSERT_EQ(engine_->cmdGetColorFadeFXinfo(1.0, &info), S_OK);
  EXPECT_EQ(info.size, sizeof info);
  EXPECT_GT(info.alphaLevels, 0u);
  double hz = -1;
  // S_FALSE passes SUCCEEDED, so the exact code matters here. The rate goes from -1 to 0, showing
  // that it is written even when there is no mode to report.
  EXPECT_EQ(engine_->_CheckPlayMode(15, &hz), S_FALSE) << "no 15-bit mode on this display";
  EXPECT_EQ(hz, 0);
}

TEST_F(EngineCommandsTest, ContainerStreamsComeBackWithAClosingZeroWord) {
  test::WriterStorage root;
  root.streams.push_back({"Empty", {}, {}});
  root.streams.push_back({"Five", {1, 2, 3, 4, 5}, {}});
  test::RjvImage image = test::RjvWriter::Write(root, nullptr);
  const std::string path = SaveFixture("streams.rjv", image.bytes);

  void* data = nullptr;
  int count = -1;
  ASSERT_EQ(engine_->LoadRJVstream(path.c_str(), "Empty", &data, &count), S_OK);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(count, 0);
  std::uint32_t zero = 1;
  // Reading four bytes is valid even though count is 0, because an empty stream still returns a
  // buffer holding the closing word.
  std::memcpy(&zero, data, 4);
  EXPECT_EQ(zero, 0u);
  // The caller owns each buffer returned by a successful load. Adopting it and resetting at once
  // releases it, before data is reused for the next call.
  AdoptRjvStream(data).reset();

  // The stream was written as "Five", so finding it as "five" shows that the lookup ignores case.
  ASSERT_EQ(engine_->LoadRJVstream(path.c_str(), "five", &data, &count), S_OK);
  ASSERT_EQ(count, 5);
  // Nine bytes are compared: the five of the stream and the four of the closing word, which count
  // leaves out.
  EXPECT_EQ(std::memcmp(data, "\1\2\3\4\5\0\0\0\0", 9), 0);
  AdoptRjvStream(data).reset();

  // data is set to a non-null value and count still holds 5 from the last load, so both checks
  // below prove that a failed load resets its outputs.
  data = reinterpret_cast<void*>(1);
  EXPECT_EQ(engine_->LoadRJVstream(path.c_str(), "Missing", &data, &count), VIREO_E_FILE_OPEN);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(engine_->LoadRJVstream("no-such.rjv", "Five", &data, &count), VIREO_E_FILE_OPEN);

  // A stream that claims nearly 4 GB is refused, never read into a wrapped small buffer.
  image.Patch(image.streamHeaders.at("Five") + 4, 0xFFFFFFFCu);
  const std::string huge = SaveFixture("huge.rjv", image.bytes);
  count = -1;
  const HRESULT refused = engine_->LoadRJVstream(huge.c_str(), "Five", &data, &count);
  // Either code is a proper refusal, as the claim may be turned down for its size or as a stream
  // that cannot be opened. What must hold in both cases is that no buffer and no count come back.
  EXPECT_TRUE(refused == VIREO_E_OUT_OF_MEMORY || refused == VIREO_E_FILE_OPEN) << std::hex << refused;
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace vireo
