// The effect driver from outside: pictures packed at each depth, single frames of the engine
// tests' effects painted where those tests expect them, plays and steps that end on picture B,
// and every way it refuses an input answered with its code. Sweeps over whole libraries (every
// effect, every hostile effect and container) run the driver's engine session in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "driver_run.h"
#include "engine_session.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "support/effect_cases.h"
#include "support/picture_library.h"
#include "support/rjv_cases.h"
#include "vireo/vireo_codes.h"

namespace {

namespace fs = std::filesystem;
using drivers::DriverRun;

constexpr std::uint16_t kRed16 = 0xE082;   // #e01010 at 5-6-5
constexpr std::uint16_t kBlue16 = 0x109C;  // #1010e0

const fs::path kEffects = norv::test::bin_dir() / "content" / "Effects";

// The driver's session in this process runs as the driver does: on the virtual clock.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Save(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The frames a play presented, in order.
std::vector<fs::path> Captured(const fs::path& frames) {
  std::vector<fs::path> captured;
  for (const auto& entry : fs::directory_iterator(frames)) captured.push_back(entry.path());
  std::sort(captured.begin(), captured.end());
  return captured;
}

// How many pixels of a captured frame are not `colour`.
std::size_t PixelsOtherThan(const fs::path& frame, std::uint32_t colour) {
  norv::desktop::Image image;
  if (!norv::desktop::load_png(frame, &image)) return std::size_t(-1);
  return std::size_t(std::count_if(image.pixels.begin(), image.pixels.end(),
                                   [&](std::uint32_t pixel) { return (pixel & 0xFFFFFF) != colour; }));
}

class FxplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(norv::test::have_tool("convert"));
    folder_ = norv::test::fresh_dir("fxplay");
    for (auto [name, colour] : {std::pair{"red.png", "#e01010"}, {"blue.png", "#1010e0"}, {"white.png", "#ffffff"},
                                {"green.png", "#10e010"}})
      ASSERT_EQ(norv::test::run_tool({"convert", "-size", "640x480", std::string("xc:") + colour,
                                      (folder_ / name).string()}),
                0);
  }
  DriverRun Fxplay(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    return drivers::RunDriver("fxplay", folder_, args, environment);
  }
  std::string At(const std::string& name) const { return (folder_ / name).string(); }
  // The driver's engine session in this process, at 16 bits, with the program folder's picture
  // library registered as the driver finds it beside itself.
  void StartSession(fxplay::EngineSession& session) {
    ASSERT_TRUE(g_virtual);
    vireo::test::RegisterPictureLibrary();
    ASSERT_EQ(session.Start(16, ""), S_OK);
  }
  std::string Effect(const std::string& name, const vireo::test::EffectSpec& spec) {
    Save(folder_ / name, vireo::test::EffectWriter::Write(spec).bytes);
    return At(name);
  }
  // The number after "key": in the driver's JSON, or -1.
  static int Field(const std::string& json, const std::string& key) {
    const std::size_t at = json.find("\"" + key + "\": ");
    return at == std::string::npos ? -1 : std::atoi(json.c_str() + at + key.size() + 4);
  }
  static std::vector<std::uint16_t> Pixels16(const std::vector<std::uint8_t>& packed) {
    std::vector<std::uint16_t> pixels(packed.size() / 2);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint16_t(packed[2 * i] | packed[2 * i + 1] << 8);
    return pixels;
  }

  fs::path folder_;
};

TEST_F(FxplayTest, SourcePacksThePictureAsAGraphicAndAsAnAuxSource) {
  struct Case {
    int depth;
    const char* picture;
    std::size_t bytes;
    std::uint16_t pixel;  // every pixel's value
  };
  for (const Case& c : {Case{16, "red.png", 640 * 480 * 2, kRed16}, Case{16, "blue.png", 640 * 480 * 2, kBlue16},
                        Case{8, "white.png", 640 * 480, 0}}) {
    SCOPED_TRACE(std::string(c.picture) + " at " + std::to_string(c.depth));
    const std::string depth = std::to_string(c.depth);
    ASSERT_EQ(Fxplay({"source", At(c.picture), "--depth", depth, "--out", At("graphic.raw")}).status, 0);
    const DriverRun aux = Fxplay({"source", At(c.picture), "--depth", depth, "--out", At("aux.raw"), "--aux"});
    ASSERT_EQ(aux.status, 0) << aux.output;
    const std::vector<std::uint8_t> graphic = ReadBytes(At("graphic.raw"));
    ASSERT_EQ(graphic.size(), c.bytes);
    EXPECT_EQ(ReadBytes(At("aux.raw")), graphic);
    if (c.depth == 16) {
      for (std::uint16_t pixel : Pixels16(graphic)) ASSERT_EQ(pixel, c.pixel);
    } else {
      // One palette entry for a colour of the palette, the same everywhere.
      for (std::uint8_t index : graphic) ASSERT_EQ(index, graphic[0]);
    }
  }
}

// Frame 2 of each transition the engine's tests play, painted alone: where the frame shows B
// the packed frame holds picture B (blue), elsewhere A (red); backwards the roles swap.
TEST_F(FxplayTest, RenderPaintsOneFrameWhereTheEngineTestsExpectIt) {
  using vireo::test::WipeColumn;
  struct Case {
    const char* name;
    vireo::test::EffectSpec spec;
    std::size_t frames;
    std::function<bool(std::size_t frame, int x, int y)> showsB;
  };
  const Case cases[] = {
      {"wipe.nfx", vireo::test::WipeByBlits(6, 0), 6, [](std::size_t k, int x, int) { return x < WipeColumn(6, k); }},
      {"dissolve.nfx", vireo::test::DissolveBySpans(5), 5,
       [](std::size_t k, int x, int y) { return vireo::test::DissolvedToB(5, k, x, y); }},
      {"push.nfx", vireo::test::PushBySpans(5), 5,
       [](std::size_t k, int x, int) { return x >= 640 - WipeColumn(5, k); }},
  };
  const std::size_t frame = 2;
  for (const Case& c : cases) {
    const std::string effect = Effect(c.name, c.spec);
    for (bool backward : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (backward ? " backwards" : " forwards"));
      std::vector<std::string> args = {"render", effect, std::to_string(frame), "--depth", "16",
                                       "--a", At("red.png"), "--b", At("blue.png"), "--out", At("frame.raw")};
      if (backward) args.push_back("--backward");
      const DriverRun run = Fxplay(args);
      ASSERT_EQ(run.status, 0) << run.output;
      const std::vector<std::uint16_t> pixels = Pixels16(ReadBytes(At("frame.raw")));
      ASSERT_EQ(pixels.size(), 640u * 480u);
      std::size_t wrong = 0;
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
          wrong += pixels[std::size_t(y * 640 + x)] != (c.showsB(frame, x, y) != backward ? kBlue16 : kRed16);
      EXPECT_EQ(wrong, 0u);
    }
  }
}

TEST_F(FxplayTest, PlaysAndStepsEndOnPictureBInTheCapturedFrames) {
  const std::string wipe = Effect("wipe.nfx", vireo::test::WipeByBlits(6, 0));
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--backward"}, {"--step"},
                                                {"--options", "/MSE=2"}}) {
    const fs::path frames = norv::test::fresh_dir("captured");
    std::vector<std::string> args = {"play", wipe, "--depth", "16", "--a", At("red.png"), "--b", At("blue.png")};
    args.insert(args.end(), extra.begin(), extra.end());
    const DriverRun run = Fxplay(args, {"NORV_CAPTURE=" + frames.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<fs::path> captured = Captured(frames);
    // The two cuts, then the effect's frames (a play may skip some between its first and last).
    ASSERT_GE(captured.size(), 4u) << (extra.empty() ? "" : extra[0]);
    std::string last;
    ASSERT_EQ(norv::test::run_tool({"convert", captured.back().string(), "-resize", "1x1!", "-depth", "8", "rgb:-"},
                                   &last),
              0);
    ASSERT_EQ(last.size(), 3u);
    EXPECT_LT(std::uint8_t(last[0]), 0x20);
    EXPECT_GT(std::uint8_t(last[2]), 0xD0) << "the play did not end on picture B";
  }
}

// A display whose high colour is 15-bit (as NORV_DISPLAY_DEPTHS makes it) is played at 15 bits end
// to end: pictures are packed 5-5-5, and the frames a play presents are 15-bit pictures of the
// effect. Green #10e010 shows which: its 5-bit green widens to E7, its 6-bit green to E3.
TEST_F(FxplayTest, AFifteenBitDisplayPlaysAtFifteenBits) {
  const std::string wipe = Effect("wipe.nfx", vireo::test::WipeByBlits(6, 0));
  const std::vector<std::string> play = {"play", wipe, "--depth", "15", "--a", At("red.png"), "--b", At("green.png")};
  // The display offers 16-bit high colour unless told otherwise; the engine cannot play 15 bits.
  const DriverRun refused = Fxplay(play);
  EXPECT_TRUE(refused.RefusedWith(VIREO_E_PLAY_DEPTH)) << refused.output;

  // The engine keeps its analysis of the display in the folder it starts in: the display that
  // offers other depths is analysed in a folder of its own.
  const fs::path folder = norv::test::fresh_dir("fifteen");
  const fs::path frames = norv::test::fresh_dir("fifteen-frames");
  const std::string depths = "NORV_DISPLAY_DEPTHS=8,15,24,32";
  const DriverRun source = drivers::RunDriver(
      "fxplay", folder, {"source", At("red.png"), "--depth", "15", "--out", At("red15.raw")}, {depths});
  ASSERT_EQ(source.status, 0) << source.output;
  const std::vector<std::uint16_t> red = Pixels16(ReadBytes(At("red15.raw")));
  ASSERT_EQ(red.size(), 640u * 480u);
  EXPECT_EQ(std::count(red.begin(), red.end(), std::uint16_t(28 << 10 | 2 << 5 | 2)), 640 * 480);  // #e01010

  const DriverRun played = drivers::RunDriver("fxplay", folder, play, {depths, "NORV_CAPTURE=" + frames.string()});
  ASSERT_EQ(played.status, 0) << played.output;
  const std::vector<fs::path> captured = Captured(frames);
  // The cut to black, the cut to A, the effect's frames ending on B.
  ASSERT_GE(captured.size(), 4u);
  EXPECT_EQ(PixelsOtherThan(captured[1], 0xE71010), 0u) << captured[1];
  EXPECT_EQ(PixelsOtherThan(captured.back(), 0x10E710), 0u) << captured.back();
}

// The effects of the library that the driver plays: plain effects, and the containers that carry
// an effect.
std::vector<std::string> LibraryEffects() {
  std::vector<std::string> effects;
  for (const auto& entry : fs::directory_iterator(kEffects)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".nfx" || (extension == ".rjv" && fs::exists(fs::path(entry.path()).replace_extension(".nfx"))))
      effects.push_back(entry.path().string());
  }
  std::sort(effects.begin(), effects.end());
  return effects;
}

// Every effect of the library and of the engine's tests: its information, and a step through it
// with its aux pictures, as the driver's `info` and `play --step` run them. The sweep runs the
// driver's own engine session in this process, one engine start for all of them; the driver's
// command line around that session is what the tests above and below check.
TEST_F(FxplayTest, EveryEffectOfTheLibraryAndTheEngineTestsRuns) {
  std::vector<std::string> effects = LibraryEffects();
  ASSERT_GE(effects.size(), 30u) << "the content build has not made the effect library in " << kEffects;
  for (const vireo::test::NamedEffect& good : vireo::test::GoodEffects())
    effects.push_back(Effect("good" + std::to_string(effects.size()) + ".nfx", good.spec));
  fxplay::EngineSession session;
  int gfxA = 0, gfxB = 0;
  ASSERT_NO_FATAL_FAILURE(StartSession(session));
  ASSERT_EQ(session.LoadGraphic(At("red.png").c_str(), gfxA), S_OK);
  ASSERT_EQ(session.LoadGraphic(At("blue.png").c_str(), gfxB), S_OK);
  const std::string green = At("green.png");
  for (const std::string& effect : effects) {
    SCOPED_TRACE(effect);
    int efx = 0;
    vireo::EffectInfo info{};
    ASSERT_EQ(session.LoadEffect(effect.c_str(), {}, efx), S_OK);
    ASSERT_EQ(session.GetInfo(efx, info), S_OK);
    EXPECT_GE(info.frameCount, 1u);
    EXPECT_TRUE(info.usesB);
    // A plain effect through a picture gets one; a container brings its own.
    if (fs::path(effect).extension() == ".nfx" && info.auxCount > 0) {
      ASSERT_EQ(session.FreeEffect(efx), S_OK);
      const std::vector<const char*> aux(std::size_t(info.auxCount), green.c_str());
      ASSERT_EQ(session.LoadEffect(effect.c_str(), aux, efx), S_OK);
    }
    ASSERT_EQ(session.CutToBlackThen(gfxA), S_OK);
    EXPECT_EQ(session.Step(efx, gfxB, true), S_OK);
    ASSERT_EQ(session.FreeEffect(efx), S_OK);
  }
}

// A refused input: what the driver answers, and the command line that gets that answer.
struct Refusal {
  std::string what;
  std::vector<std::string> args;
  HRESULT code;
  std::string kind = {};  // of the files no effect can be read from
};

TEST_F(FxplayTest, RefusedInputsExitWithTheirCodeAndWriteNothing) {
  const std::string wipe = Effect("wipe.nfx", vireo::test::WipeByBlits(6, 0));
  Save(folder_ / "noise.png", std::vector<std::uint8_t>(3000, 0x5A));
  Save(folder_ / "empty.nfx", {});
  auto render = [&](const std::string& effect, const std::string& frame, const std::string& depth,
                    const std::string& a) {
    return std::vector<std::string>{"render", effect, frame, "--depth", depth, "--a", a, "--b", At("blue.png"),
                                    "--out", At("out.raw")};
  };
  // Each way the driver can refuse, one case each.
  std::vector<Refusal> cases = {
      {"a frame past the last", render(wipe, "6", "16", At("red.png")), E_INVALIDARG},
      {"a frame before the first", render(wipe, "-1", "16", At("red.png")), E_INVALIDARG},
      {"a depth the engine does not play", render(wipe, "0", "12", At("red.png")), VIREO_E_PLAY_DEPTH},
      {"a missing picture", render(wipe, "0", "16", At("missing.png")), VIREO_E_LOAD_PICTURE},
      {"a picture of noise", render(wipe, "0", "16", At("noise.png")), VIREO_E_LOAD_PICTURE},
      {"a missing effect", render(At("missing.nfx"), "0", "16", At("red.png")), VIREO_E_FILE_OPEN},
      {"an empty effect", render(At("empty.nfx"), "0", "16", At("red.png")), VIREO_E_FILE_READ},
      {"a picture as an effect", {"info", At("red.png")}, VIREO_E_FILE_FORMAT},
      {"a missing aux source", {"source", At("missing.png"), "--depth", "16", "--out", At("out.raw"), "--aux"},
       VIREO_E_LOAD_PICTURE},
  };
  // The files that no effect can be read from: the library's other files (descriptions, colour and
  // fade files are no effects; the colour and fade containers hold no effect stream), and the
  // engine tests' hostile effects and containers (a container the reader refuses cannot be
  // opened; one it reads holds no effect in its effect stream).
  std::vector<Refusal> effects;
  for (const auto& entry : fs::directory_iterator(kEffects)) {
    const fs::path path = entry.path();
    const std::string extension = path.extension().string();
    if (extension == ".dve" || extension == ".clr" || extension == ".fde")
      effects.push_back({path.filename().string(), {"info", path.string()}, VIREO_E_FILE_FORMAT, extension});
    else if (extension == ".rjv" && !fs::exists(fs::path(path).replace_extension(".nfx")))
      effects.push_back({path.filename().string(), {"info", path.string()}, VIREO_E_FILE_OPEN, extension});
  }
  for (const vireo::test::HostileEffect& hostile : vireo::test::HostileEffects()) {
    const std::string name = "hostile" + std::to_string(effects.size()) + ".nfx";
    Save(folder_ / name, hostile.make().bytes);
    effects.push_back({hostile.what, render(At(name), "0", "16", At("red.png")), VIREO_E_FILE_FORMAT, "hostile effect"});
  }
  for (const vireo::test::HostileContainer& hostile : vireo::test::HostileContainers()) {
    vireo::test::RjvImage image = vireo::test::RjvWriter::Write(vireo::test::SampleTree(), nullptr);
    hostile.damage(image);
    const std::string name = "hostile" + std::to_string(effects.size()) + ".rjv";
    Save(folder_ / name, image.bytes);
    const bool opens = hostile.open >= 0 && hostile.stream >= 0;
    effects.push_back({hostile.what, {"info", At(name)}, opens ? VIREO_E_FILE_FORMAT : VIREO_E_FILE_OPEN,
                       opens ? "hostile container that opens" : "hostile container"});
  }
  // Each of them the engine refuses with its code, through the driver's session in this process;
  // the driver answers every effect it cannot load alike, so the first of each kind (each kind of
  // the library's files, a hostile effect, hostile containers) also goes through the driver.
  {
    fxplay::EngineSession session;
    ASSERT_NO_FATAL_FAILURE(StartSession(session));
    for (const Refusal& e : effects) {
      int efx = 0;
      EXPECT_EQ(session.LoadEffect(e.args[1].c_str(), {}, efx), e.code) << e.what;
    }
  }
  std::set<std::string> kinds;
  for (const Refusal& e : effects)
    if (kinds.insert(e.kind).second) cases.push_back(e);
  for (const Refusal& c : cases) {
    const DriverRun run = Fxplay(c.args);
    EXPECT_TRUE(run.RefusedWith(c.code)) << c.what << ": " << run.status << "\n" << run.output;
    EXPECT_FALSE(fs::exists(folder_ / "out.raw")) << c.what;
  }
  // Command lines it cannot read: the usage, exit 2.
  const std::vector<std::vector<std::string>> unreadable = {
      {}, {"show", wipe}, {"info"}, {"render", wipe, "two", "--depth", "16", "--a", "a", "--b", "b", "--out", "o"},
      {"render", wipe, "0", "--depth", "16", "--a", "a", "--b", "b"}, {"source", At("red.png"), "--depth"},
      {"play", wipe, "--depth", "16", "--a", At("red.png")}, {"info", wipe, "--colour"}};
  for (const auto& args : unreadable) {
    const DriverRun run = Fxplay(args);
    EXPECT_EQ(run.status, 2) << run.output;
  }
}

}  // namespace
