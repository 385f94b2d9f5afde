// The render engine object: its normal table, its light tables and their levels, and the
// unload flag a client may register.
#include "ctlkit/render_engine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <new>

#include "control/face_cache.h"
#include "look/int_sqrt.h"

namespace ctlkit {
namespace {

// The table is built once, by the class start hook or by the first engine that needs it.
const std::array<int, 1024>& NormalTable() {
  static const std::array<int, 1024> table = [] {
    std::array<int, 1024> z{};
    for (int e = 0; e < 1024; ++e) {
      // An entry packs a direction: x in the low five bits, y in the five above, each offset by
      // 16. Entry 528 is 16 * 32 + 16, so both are 0 and the surface faces straight out.
      const int nx = (e & 31) - 16;
      const int ny = (e >> 5) - 16;
      const int rest = 289 - nx * nx - ny * ny;
      // Height on a sphere of radius 17, scaled by 256: at entry 528 rest is 289, the root of
      // 73984 is 272, and z is 4352. Entries off the sphere get 0, which BuildLightMap takes as no
      // surface.
      z[static_cast<std::size_t>(e)] = rest > 0 ? static_cast<int>(look::IntSqrt64(256 * rest)) * 16 : 0;
    }
    return z;
  }();
  return table;
}

std::atomic<LONG*> g_unload_flag{nullptr};

}  // namespace

int NormalZ(int entry) { return entry >= 0 && entry < 1024 ? NormalTable()[static_cast<std::size_t>(entry)] : 0; }

NorvRenderEngine::NorvRenderEngine(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {
  // The flag is shared by all engines, so creating one drops a flag registered through another.
  g_unload_flag.store(nullptr);
}

ComUtilsObject* NorvRenderEngine::CreateObject(IUnknown* outer, HRESULT* hr) {
  return new (std::nothrow) NorvRenderEngine(outer, hr);
}

void NorvRenderEngine::ClassInit(BOOL init, const CLSID*) {
  if (init) {
    NormalTable();
    return;
  }
  // The exchange empties the pointer first, so a repeated stop does not write to the client's
  // variable again.
  if (LONG* flag = g_unload_flag.exchange(nullptr)) *flag = 0;
}

HRESULT NorvRenderEngine::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvRenderEngine || iid == IID_INorvRenderEngine2) {
    return ComUtilsGetInterface(static_cast<INorvRenderEngine*>(this), ppv);
  }
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT NorvRenderEngine::BuildLightMap(const LONG light[3]) {
  if (light == nullptr) return E_INVALIDARG;
  // SetLight and SetSpecular pass light_ itself, and std::copy must not write onto its own source.
  if (light != light_) std::copy(light, light + 3, light_);
  // Every face drawn with the old lighting is stale.
  BumpFaceEpoch();
  const std::int64_t lx = light_[0], ly = light_[1], lz = light_[2];
  const std::int64_t n = look::IntSqrt64(lx * lx + ly * ly + lz * lz) * 256;
  const std::int64_t m = n >> 4;
  for (int e = 0; e < 1024; ++e) {
    const std::int64_t z = NormalZ(e);
    const auto i = static_cast<std::size_t>(e);
    // A light of no length lights nothing beyond the ambient level.
    if (z == 0 || n == 0) {
      diffuse_[i] = z == 0 ? 0 : static_cast<BYTE>(ambient_);
      specular_[i] = 0;
      continue;
    }
    const std::int64_t nx = (e & 31) - 16;
    const std::int64_t ny = (e >> 5) - 16;
    // Dividing by the normal's length puts dot on the scale of n: a light of (0, 0, 100) gives n =
    // 25600, and at entry 528 dot is 4352 * 100 / 17 = 25600, full diffuse.
    const std::int64_t dot = (256 * (nx * lx + ny * ly) + z * lz) / 17;
    diffuse_[i] = static_cast<BYTE>(ambient_ + (dot > 0 ? diffuse_level_ * dot / n : 0));
    // The z part of the light mirrored about the normal, on the same scale as n.
    const std::int64_t reflected = ((dot * z) >> 7) / 17 - 256 * lz;
    if (reflected <= 0 || m == 0) {
      specular_[i] = 0;
      continue;
    }
    std::uint64_t v = static_cast<std::uint64_t>(reflected >> 4);
    const int squarings = spread_ <= 1 ? 0 : spread_ <= 3 ? 1 : spread_ <= 6 ? 2 : 3;
    // Dividing by m after each squaring keeps v on m's scale. Two squarings raise v / m to the
    // fourth power, which narrows the highlight.
    for (int k = 0; k < squarings; ++k) v = v * v / static_cast<std::uint64_t>(m);
    specular_[i] = static_cast<BYTE>(std::min<std::uint64_t>(255, static_cast<std::uint64_t>(specular_level_) * v /
                                                                      static_cast<std::uint64_t>(m)));
  }
  return 0;
}

HRESULT NorvRenderEngine::SetLight(LONG ambient, LONG diffuse) {
  if (ambient >= 1 && ambient <= 255) ambient_ = ambient;
  if (diffuse >= 0 && diffuse <= 255) diffuse_level_ = diffuse;
  // Ambient wins: 200 with a diffuse level of 100 leaves 55. The cut is stored, so lowering
  // ambient later does not bring the old level back.
  diffuse_level_ = std::min(diffuse_level_, 255 - ambient_);
  return BuildLightMap(light_);
}

HRESULT NorvRenderEngine::SetSpecular(LONG level, LONG spread) {
  if (level >= 0 && level <= 255) specular_level_ = level;
  if (spread >= 1) spread_ = spread;
  return BuildLightMap(light_);
}

HRESULT NorvRenderEngine::SetUnloadFlag(LONG* flag) {
  // The pointer is borrowed: it must stay valid until the class stops or the flag is replaced.
  g_unload_flag.store(flag);
  return 0;
}

}  // namespace ctlkit
