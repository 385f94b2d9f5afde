/*
 * Keeps the one fade context of the process, which play mode replaces whole, and the fades' random
 * seed.
 */
#include "fades/fade_context.h"

#include <mutex>

namespace vireo {
namespace {

std::mutex contextLock;
FadeContext current;
std::atomic<std::uint32_t> seed{0};

}  // namespace

void SetFadeContext(const FadeContext& context) {
  std::lock_guard guard(contextLock);
  current = context;
}

const FadeContext& GetFadeContext() { return current; }

bool FadeAborted() {
  const auto* flag = current.abortFlag;
  return flag && flag->load() != 0;
}

EffectSystemHooks& FadeHooks() {
  static EffectSystemHooks none;
  return current.hooks ? *current.hooks : none;
}

void ResetFadeSeed() { seed = 0; }

// After a reset the seed becomes 2531011, and its bits from 16 up give 38 as first value.
std::uint32_t FadeRandom() {
  std::uint32_t s = seed.load();
  s = s * 214013u + 2531011u;
  seed = s;
  return (s >> 16) & 0x7FFF;
}

}  // namespace vireo
