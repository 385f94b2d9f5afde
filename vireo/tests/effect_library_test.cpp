// The suite's effect library, as the content build made it, played through the effect object
// on the headless display and the virtual clock: every effect loads (which runs the validator),
// and played forwards and backwards at 8 and 16 bits it ends on picture B.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "effects/video_fx.h"
#include "support/full_screen.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

namespace fs = std::filesystem;
using test::FullScreen;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

const fs::path kEffects = norv::test::bin_dir() / "content" / "Effects";

// Every plain effect, and the container form beside those that have one (the other containers
// of the folder hold colours and fades).
std::vector<fs::path> LibraryEffects() {
  std::vector<fs::path> found;
  if (!fs::is_directory(kEffects)) return found;
  for (const auto& entry : fs::directory_iterator(kEffects)) {
    if (entry.path().extension() != ".nfx") continue;
    found.push_back(entry.path());
    fs::path container = entry.path();
    if (fs::exists(container.replace_extension(".rjv"))) found.push_back(container);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::size_t DifferingPixels(const test::Picture& a, const test::Picture& b) {
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
  return differing;
}

class EffectLibrary : public ::testing::TestWithParam<int> {};

TEST_P(EffectLibrary, EveryEffectEndsOnPictureBBothWays) {
  ASSERT_TRUE(g_virtual);
  const std::vector<fs::path> effects = LibraryEffects();
  ASSERT_GE(effects.size(), 30u) << "the content build has not made the effect library in " << kEffects;
  FullScreen screen(GetParam());
  ASSERT_TRUE(screen.ok());
  const test::Picture pictureB = screen.Expected(1);
  int withAux = 0, containers = 0;
  for (const fs::path& path : effects) {
    SCOPED_TRACE(path.filename().string());
    std::unique_ptr<CVideoFX> effect;
    std::unique_ptr<RjvContainer> container;
    ASSERT_EQ(CVideoFX::CreateFromFile(screen.Environment(), path.c_str(), effect, &container), 0);
    containers += container != nullptr;
    ASSERT_GE(effect->frameCount(), 2u);
    ASSERT_EQ(effect->sourceFlags() & (kUsesA | kUsesB), kUsesA | kUsesB);
    std::vector<IDirectDrawSurface*> aux;
    for (int i = 0; i < effect->auxCount(); ++i) aux.push_back(screen.picture(2 + i));
    withAux += !aux.empty();
    for (bool forward : {true, false}) {
      ASSERT_TRUE(screen.Show(0));
      ASSERT_EQ(effect->Play(aux, screen.picture(1), forward), 0);
      EXPECT_EQ(DifferingPixels(screen.Front(), pictureB), 0u) << (forward ? "forwards" : "backwards");
    }
    // Half way the screen holds neither picture whole: the effect moves between them.
    ASSERT_TRUE(screen.Show(0));
    ASSERT_EQ(effect->StepBegin(aux, screen.picture(1)), 0);
    ASSERT_EQ(effect->StepFrame(int(effect->frameCount() / 2), nullptr), 0);
    const test::Picture middle = screen.Front();
    EXPECT_NE(DifferingPixels(middle, pictureB), 0u);
    EXPECT_NE(DifferingPixels(middle, screen.Expected(0)), 0u);
    ASSERT_EQ(effect->StepEnd(), 0);
  }
  EXPECT_GE(withAux, 1) << "no effect of the library has an aux picture";
  EXPECT_GE(containers, 1) << "no effect of the library travels as a container";
}

INSTANTIATE_TEST_SUITE_P(Depths, EffectLibrary, ::testing::Values(8, 16),
                         [](const ::testing::TestParamInfo<int>& depth) { return std::to_string(depth.param) + "bit"; });

// The library's check is the loader's: an effect of the library with one rectangle moved off
// the screen is refused, so a compiler fault cannot slip through the test above.
TEST(EffectLibrary, AnEffectTheValidatorRefusesDoesNotLoad) {
  const fs::path wipe = kEffects / "WipeRight.nfx";
  std::ifstream in(wipe, std::ios::binary);
  ASSERT_TRUE(in) << wipe;
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The first in-place blit entry of B (0x0301): push its right edge past the screen.
  std::size_t at = 22;
  while (at + 8 <= bytes.size() && !(bytes[at] == 0x01 && bytes[at + 1] == 0x03)) at += 2;
  ASSERT_LE(at + 8, bytes.size());
  const std::size_t right = at + 2 + 4;
  bytes[right] = char(0xFF);
  bytes[right + 1] = char(0x7F);
  FullScreen screen(16);
  ASSERT_TRUE(screen.ok());
  std::unique_ptr<CVideoFX> effect;
  EXPECT_EQ(CVideoFX::CreateFromMemory(screen.Environment(), bytes.data(), std::uint32_t(bytes.size()), effect),
            VIREO_E_FILE_FORMAT);
}

}  // namespace
}  // namespace vireo
