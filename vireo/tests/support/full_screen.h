/*
 * Sets up a display whose contents can be checked pixel by pixel. Pattern defines what each
 * picture holds: NewPicture writes it into surfaces and Expected computes it again in memory, so a
 * test can compare Expected with what Front reads back from the screen. Setup failures gather in
 * one flag, so ok() must be checked before anything else is used.
 */
#pragma once
// A full-screen 640x480 display at one depth for effect tests and benchmarks: DirectDraw in
// exclusive mode with a flippable primary, four work surfaces and five pictures in distinct
// patterns (0 is A, 1 is B, 2.. aux pictures).

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/effect_environment.h"
#include "win/user.h"

namespace vireo::test {

using Picture = std::vector<std::uint16_t>;  // 640x480 pixel values (bytes at 8 bits)

// Picture 1 at (2, 1) gives 2 * 4 + 1 * 9 + 1000 = 1017, which is 13 at 8 bits. The modulus keeps
// 8-bit values below 251, so they fit a byte, and the mask keeps the top bit clear at 15 bits.
inline std::uint16_t Pattern(int which, int x, int y, int depth) {
  const std::uint32_t v = std::uint32_t(x * (3 + which) + y * (7 + 2 * which) + which * 1000);
  return std::uint16_t(depth == 8 ? v % 251 : depth == 15 ? v & 0x7FFF : v & 0xFFFF);
}

class FullScreen {
 public:
  explicit FullScreen(int depth) : depth_(depth) {
    Check(DirectDrawCreate(nullptr, &ddraw_, nullptr));
    // Without the DirectDraw object the calls below would go through a null pointer.
    if (!ok_) return;
    // Exclusive mode has to come before the mode change and the flippable primary, which depend on
    // it.
    Check(ddraw_->SetCooperativeLevel(GetDesktopWindow(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));
    Check(ddraw_->SetDisplayMode(640, 480, DWORD(depth)));
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    Check(ddraw_->CreateSurface(&desc, &front_, nullptr));
    if (!ok_) return;
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    // GetAttachedSurface adds a reference, so the destructor releases the back buffer as well as
    // the primary.
    Check(front_->GetAttachedSurface(&caps, &back_));
    for (auto& work : work_) work = NewSurface(640, 480);
    // A picture that fails is still pushed, as null, so that index and pattern number stay equal.
    for (int i = 0; i < 5; ++i) pictures_.push_back(NewPicture(i));
  }
  ~FullScreen() {
    for (IDirectDrawSurface* s : pictures_)
      if (s) s->Release();
    for (IDirectDrawSurface* s : work_)
      if (s) s->Release();
    if (back_) back_->Release();
    if (front_) front_->Release();
    // The DirectDraw object goes last, after the surfaces made from it.
    if (ddraw_) ddraw_->Release();
  }
  FullScreen(const FullScreen&) = delete;
  FullScreen& operator=(const FullScreen&) = delete;

  EffectEnvironment Environment() const {
    EffectEnvironment env;
    env.directDraw = ddraw_;
    env.backBuffer = back_;
    env.primary = front_;
    env.mode = EmptyModeResult();
    env.mode.depth = std::uint16_t(depth_);
    // Depth 15 is stored in 16-bit pixels, so only depth 8 differs here.
    env.mode.modeBits = depth_ == 8 ? 8 : 16;
    env.mode.flags = kModeFast;
    env.mode.measuredRefresh = 60;
    // About 16.7 million cycles for each field at 60 Hz.
    env.mode.cyclesPerField = 1e9 / 60;  // the virtual cycle counter runs at 1 GHz
    for (std::size_t i = 0; i < 4; ++i) env.workSurfaces[i] = work_[i];
    // This points into the display object, which must therefore outlive the environment; a test
    // sets the flag through abortFlag().
    env.abortFlag = &abort_;
    env.audioBufferSeconds = 10;
    env.minSkipFlipFields = 0;
    env.minSkipEffectsFields = 0;
    return env;
  }

  // Picture 0 is A, 1 is B, 2.. are aux pictures.
  IDirectDrawSurface* picture(int i) const { return pictures_[std::size_t(i)]; }
  Picture Expected(int i) const {
    Picture p(640 * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) p[std::size_t(y * 640 + x)] = Pattern(i, x, y, depth_);
    return p;
  }
  // Shows picture `i` the way the engine cuts to a graphic: into the back buffer, then a flip.
  bool Show(int i) {
    RECT all{0, 0, 640, 480};
    // BltFast copies without scaling, and the flip is tried only if the copy succeeded.
    return back_->BltFast(0, 0, pictures_[std::size_t(i)], &all, DDBLTFAST_WAIT) == DD_OK &&
           front_->Flip(nullptr, DDFLIP_WAIT) == DD_OK;
  }
  // Gives an empty vector if the lock fails, which equals no expected picture.
  Picture Front() const { return Read(front_); }
  std::atomic<std::uint32_t>& abortFlag() { return abort_; }
  int depth() const { return depth_; }

 bool ok() const { return ok_; }

 private:
  // One failure sticks: later successes never set the flag back to true.
  void Check(HRESULT hr) { ok_ = ok_ && hr == DD_OK; }
  IDirectDrawSurface* NewSurface(DWORD width, DWORD height) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface* surface = nullptr;
    Check(ddraw_->CreateSurface(&desc, &surface, nullptr));
    return surface;
  }
  IDirectDrawSurface* NewPicture(int which) {
    IDirectDrawSurface* surface = NewSurface(640, 480);
    if (!surface) return nullptr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    // The lock fills in the surface's address and its pitch.
    Check(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr));
    if (!ok_) return surface;
    auto* bytes = static_cast<std::uint8_t*>(desc.lpSurface);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const std::uint16_t v = Pattern(which, x, y, depth_);
        // Rows lie lPitch bytes apart, which may be more than the width in bytes, so the offset
        // uses the pitch and not 640.
        if (depth_ == 8) bytes[y * desc.lPitch + x] = std::uint8_t(v);
        else std::memcpy(bytes + y * desc.lPitch + 2 * x, &v, 2);
      }
    surface->Unlock(nullptr);
    return surface;
  }
  Picture Read(IDirectDrawSurface* surface) const {
    Picture p(640 * 480);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(desc.lpSurface);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        std::uint16_t v = 0;
        // The byte is widened to 16 bits, so results at 8 bits compare directly with Expected.
        if (depth_ == 8) v = bytes[y * desc.lPitch + x];
        else std::memcpy(&v, bytes + y * desc.lPitch + 2 * x, 2);
        p[std::size_t(y * 640 + x)] = v;
      }
    surface->Unlock(nullptr);
    return p;
  }

  int depth_;
  IDirectDraw* ddraw_ = nullptr;
  IDirectDrawSurface* front_ = nullptr;
  IDirectDrawSurface* back_ = nullptr;
  std::array<IDirectDrawSurface*, 4> work_{};
  std::vector<IDirectDrawSurface*> pictures_;
  std::atomic<std::uint32_t> abort_{0};
  bool ok_ = true;
};

}  // namespace vireo::test
