// The effect driver from outside: pictures packed at each depth, single frames of the engine
// tests' effects painted where those tests expect them, plays and steps that end on picture B,
// every effect of the library, and every refused input (the engine tests' hostile effects and
// containers among them) answered with its code.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "driver_run.h"
#include "norv/test_support.h"
#include "support/effect_cases.h"
#include "support/rjv_cases.h"
#include "vireo/vireo_codes.h"

namespace {

namespace fs = std::filesystem;
using drivers::DriverRun;

constexpr std::uint16_t kRed16 = 0xE082;   // #e01010 at 5-6-5
constexpr std::uint16_t kBlue16 = 0x109C;  // #1010e0

const fs::path kEffects = norv::test::bin_dir() / "content" / "Effects";

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Save(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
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
    std::vector<fs::path> captured;
    for (const auto& entry : fs::directory_iterator(frames)) captured.push_back(entry.path());
    std::sort(captured.begin(), captured.end());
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

// Every effect of the library and of the engine's tests: its information, and a step through
// it with its aux pictures.
TEST_F(FxplayTest, EveryEffectOfTheLibraryAndTheEngineTestsRuns) {
  std::vector<std::string> effects;
  for (const auto& entry : fs::directory_iterator(kEffects)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".nfx" || (extension == ".rjv" && fs::exists(fs::path(entry.path()).replace_extension(".nfx"))))
      effects.push_back(entry.path().string());
  }
  ASSERT_GE(effects.size(), 30u) << "the content build has not made the effect library in " << kEffects;
  for (const vireo::test::NamedEffect& good : vireo::test::GoodEffects())
    effects.push_back(Effect("good" + std::to_string(effects.size()) + ".nfx", good.spec));
  for (const std::string& effect : effects) {
    SCOPED_TRACE(effect);
    const DriverRun info = Fxplay({"info", effect});
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_GE(Field(info.output, "frameCount"), 1) << info.output;
    EXPECT_NE(info.output.find("\"usesB\": true"), std::string::npos) << info.output;
    std::vector<std::string> args = {"play", effect, "--depth", "16", "--a", At("red.png"), "--b", At("blue.png"),
                                     "--step"};
    // A plain effect through a picture gets one; a container brings its own.
    if (fs::path(effect).extension() == ".nfx")
      for (int i = 0; i < Field(info.output, "auxCount"); ++i) args.insert(args.end(), {"--aux", At("green.png")});
    const DriverRun play = Fxplay(args);
    EXPECT_EQ(play.status, 0) << play.output;
  }
}

TEST_F(FxplayTest, RefusedInputsExitWithTheirCodeAndWriteNothing) {
  const std::string wipe = Effect("wipe.nfx", vireo::test::WipeByBlits(6, 0));
  Save(folder_ / "noise.png", std::vector<std::uint8_t>(3000, 0x5A));
  Save(folder_ / "empty.nfx", {});
  auto render = [&](const std::string& effect, const std::string& frame, const std::string& depth,
                    const std::string& a) {
    return std::vector<std::string>{"render", effect, frame, "--depth", depth, "--a", a, "--b", At("blue.png"),
                                    "--out", At("out.raw")};
  };
  struct Case {
    std::string what;
    std::vector<std::string> args;
    HRESULT code;
  };
  std::vector<Case> cases = {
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
  // The library's other files: descriptions and colour and fade files are no effects, and the
  // colour and fade containers hold no effect stream.
  for (const auto& entry : fs::directory_iterator(kEffects)) {
    const fs::path path = entry.path();
    const std::string extension = path.extension().string();
    if (extension == ".dve" || extension == ".clr" || extension == ".fde")
      cases.push_back({path.filename().string(), {"info", path.string()}, VIREO_E_FILE_FORMAT});
    else if (extension == ".rjv" && !fs::exists(fs::path(path).replace_extension(".nfx")))
      cases.push_back({path.filename().string(), {"info", path.string()}, VIREO_E_FILE_OPEN});
  }
  for (const vireo::test::HostileEffect& hostile : vireo::test::HostileEffects()) {
    const std::string name = "hostile" + std::to_string(cases.size()) + ".nfx";
    Save(folder_ / name, hostile.make().bytes);
    cases.push_back({hostile.what, render(At(name), "0", "16", At("red.png")), VIREO_E_FILE_FORMAT});
  }
  // The engine tests' hostile containers as effect containers: a container the reader refuses
  // cannot be opened; one it reads holds no effect in its effect stream.
  for (const vireo::test::HostileContainer& hostile : vireo::test::HostileContainers()) {
    vireo::test::RjvImage image = vireo::test::RjvWriter::Write(vireo::test::SampleTree(), nullptr);
    hostile.damage(image);
    const std::string name = "hostile" + std::to_string(cases.size()) + ".rjv";
    Save(folder_ / name, image.bytes);
    const bool opens = hostile.open >= 0 && hostile.stream >= 0;
    cases.push_back({hostile.what, {"info", At(name)}, opens ? VIREO_E_FILE_FORMAT : VIREO_E_FILE_OPEN});
  }
  for (const Case& c : cases) {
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
