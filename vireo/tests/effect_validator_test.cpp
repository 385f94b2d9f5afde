// Hostile effect images: each is a good image with one thing broken, and each is refused at load
// with the format error, so that nothing of it reaches the painter.
#include <gtest/gtest.h>

#include <functional>

#include "effects/video_fx.h"
#include "support/effect_cases.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

using test::EffectImage;
using test::EffectWriter;

EffectEnvironment Environment() {
  EffectEnvironment env;
  env.mode = EmptyModeResult();
  env.mode.depth = 16;
  env.mode.modeBits = 16;
  env.mode.measuredRefresh = 60;
  env.audioBufferSeconds = 10;
  return env;
}

HRESULT Load(EffectImage& image) {
  std::unique_ptr<CVideoFX> effect;
  return CVideoFX::CreateFromMemory(Environment(), image.bytes.data(), std::uint32_t(image.bytes.size()), effect);
}

TEST(EffectValidator, GoodImagesLoad) {
  for (const test::NamedEffect& good : test::GoodEffects()) {
    EffectImage image = EffectWriter::Write(good.spec);
    EXPECT_EQ(Load(image), 0) << good.what;
  }
}

TEST(EffectValidator, HostileImagesAreRefusedAtLoad) {
  for (const test::HostileEffect& c : test::HostileEffects()) {
    EffectImage image = c.make();
    EXPECT_EQ(Load(image), VIREO_E_FILE_FORMAT) << c.what;
  }
}

}  // namespace
}  // namespace vireo
