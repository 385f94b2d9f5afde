/*
 * Runs the engine inside this process and copies its surfaces out as tightly packed pixels. Start
 * brings up the window, the engine and play mode in that order, noting each stage as it succeeds,
 * and the destructor undoes just the stages that were reached. Loading and playing go through the
 * engine's command layer, while the packing and single-frame calls reach into the engine's state
 * directly. Those calls turn handles into slot numbers first and depend on the depth given to
 * Start to size a pixel.
 */
#include "engine_session.h"

#include <algorithm>
#include <cstring>

#include "base/option_string.h"
#include "base/vireo_state.h"
#include "display/surface_calls.h"
#include "display/surfaces.h"
#include "effects/video_fx.h"
#include "engine/commands.h"
#include "picture_library.h"
#include "vireo/effect_image_writer.h"
#include "vireo/vireo_codes.h"
#include "win/com.h"
#include "win/user.h"

namespace fxplay {
namespace {

namespace engine = vireo::engine;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

HWND MakeWindow() {
  // The class is registered on the first call only, and the result is kept: if registration fails,
  // every later call returns null as well.
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "FxplayClient";
    return RegisterClassA(&windowClass) != 0;
  }();
  if (!registered) return nullptr;
  return CreateWindowExA(0, "FxplayClient", "fxplay", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
}

// One frame that shows B whole: the effect an aux picture rides in on.
std::vector<std::uint8_t> AuxCarrier() {
  vireo::fx::EffectSpec spec;
  spec.frameCountItem = 1;
  spec.sourceTableFlag = 1;
  spec.sourceEntries = {{0, 1}, {1, 2}};
  vireo::fx::BlitListSpec list;
  // Table entry 1 is B in the source entries above, and the rectangle covers the whole screen, so
  // the frame needs nothing from A.
  list.entries.push_back({0x0301, {0, 0, kWidth, kHeight}});
  spec.frames.resize(1);
  spec.frames[0].records.push_back(list);
  return vireo::fx::EffectWriter::Write(spec).bytes;
}

// Copies a surface into a 640x480 picture without row padding. A null surface or a failed lock
// returns before out is touched, so the caller's old contents stay.
HRESULT Pack(IDirectDrawSurface* surface, int depth, PackedSurface& out) {
  if (!surface) return VIREO_E_INVALID_HANDLE;
  DDSURFACEDESC desc{};
  // DirectDraw requires the structure's size to be set before the lock fills in the rest.
  desc.dwSize = sizeof desc;
  if (HRESULT hr = vireo::SafeLock(surface, nullptr, &desc, DDLOCK_WAIT); FAILED(hr)) return hr;
  // Depths 15 and 16 both take two bytes, so a packed picture is 614400 bytes there and 307200 at
  // depth 8.
  const std::size_t bytesPerPixel = depth == 8 ? 1 : 2;
  const std::size_t rowBytes = bytesPerPixel * kWidth;
  out.assign(rowBytes * kHeight, 0);
  // A surface smaller than the screen leaves the rest of the picture zero.
  const std::size_t copied = std::min<std::size_t>(rowBytes, bytesPerPixel * desc.dwWidth);
  const auto* rows = static_cast<const std::uint8_t*>(desc.lpSurface);
  // Rows are copied one at a time because the surface's pitch may be larger than its visible
  // width.
  for (int y = 0; y < std::min<int>(kHeight, int(desc.dwHeight)); ++y)
    std::memcpy(out.data() + rowBytes * std::size_t(y), rows + std::ptrdiff_t(desc.lPitch) * y, copied);
  vireo::SafeUnlock(surface, nullptr);
  return S_OK;
}

// Handles count from 1 and slots from 0. Anything out of range becomes -1, which callers must
// reject before indexing.
int SlotOf(int handle) { return handle >= 1 && handle <= vireo::kHandleSlots ? handle - 1 : -1; }

}  // namespace

// CoInitialize also succeeds when COM is already running on the thread, and that call needs its
// own CoUninitialize; a failed one must not be balanced.
EngineSession::EngineSession() { comStarted_ = SUCCEEDED(CoInitialize(nullptr)); }

// Teardown runs in the reverse order of Start, and the window goes after the engine that was
// initialised with it. The flags let this clean up after a Start that failed halfway.
EngineSession::~EngineSession() {
  if (playing_) engine::StopPlayMode(1);
  if (initialised_) engine::UninitializeAll();
  if (window_) DestroyWindow(window_);
  if (comStarted_) CoUninitialize();
}

// Call once per session, since a second call would overwrite window_ and the first window would
// never be destroyed. On failure nothing is undone here; the destructor does that.
HRESULT EngineSession::Start(int depth, const std::string& options) {
  depth_ = depth;
  // The engine creates the picture library through the registry when it is not in the current folder.
  toolkit::RegisterPictureLibrary();
  window_ = MakeWindow();
  if (!window_) return E_FAIL;
  // The cursor stays as it is; the caller's options come after.
  const std::string line = "/DSC=1 " + options;
  if (HRESULT hr = vireo::CommandLine(line.c_str()); FAILED(hr)) return hr;
  if (HRESULT hr = engine::InitializeAll(window_); FAILED(hr)) return hr;
  initialised_ = true;
  int engineWindow = 0;
  if (HRESULT hr = engine::InitPlayMode(depth, &engineWindow); FAILED(hr)) return hr;
  playing_ = true;
  return S_OK;
}

HRESULT EngineSession::LoadGraphic(const char* path, int& gfxID) {
  return engine::GraphicsLoadFile(path, 1.0, 0.5, 0.5, 0, &gfxID);
}

HRESULT EngineSession::LoadEffect(const char* path, std::span<const char* const> auxPictures, int& efxID) {
  if (auxPictures.empty()) return engine::EffectsLoadFile(path, &efxID);
  // Only the pointers are copied, so the caller's strings must stay valid during the call.
  std::vector<const char*> names(auxPictures.begin(), auxPictures.end());
  return engine::EffectsLoadFileWithSources(path, names.data(), int(names.size()), &efxID);
}

HRESULT EngineSession::LoadAuxSource(const char* path, int& efxID) {
  // The image is kept in the session, so its bytes outlive this call; the next call replaces them.
  auxEffect_ = AuxCarrier();
  const char* names[] = {path};
  return engine::EffectsLoadMemoryWithSources(auxEffect_.data(), int(auxEffect_.size()), names, 1, &efxID);
}

HRESULT EngineSession::GetInfo(int efxID, vireo::EffectInfo& info) {
  // Clearing the structure keeps old values from showing through if the query fails.
  info = {};
  info.size = sizeof info;
  return engine::EffectsGetInfo(efxID, &info);
}

HRESULT EngineSession::FreeEffect(int efxID) { return engine::EffectsFree(efxID); }

HRESULT EngineSession::CutToBlackThen(int gfxID) {
  if (HRESULT hr = engine::CutToColor(0, 0, 0); FAILED(hr)) return hr;
  return engine::CutToGraphic(gfxID);
}

HRESULT EngineSession::Play(int efxID, int gfxB, bool forward) { return engine::EffectsPlay(efxID, gfxB, forward ? 1 : 0); }

// The frame count comes from the effect itself. With six frames, forward steps 0 to 5 and backward
// 5 to 0.
HRESULT EngineSession::Step(int efxID, int gfxB, bool forward) {
  vireo::EffectInfo info{};
  if (HRESULT hr = GetInfo(efxID, info); FAILED(hr)) return hr;
  if (HRESULT hr = engine::EffectsStepBegin(efxID, gfxB); FAILED(hr)) return hr;
  HRESULT result = S_OK;
  const int frames = int(info.frameCount);
  for (int i = 0; i < frames && SUCCEEDED(result); ++i) {
    double fields = 0;
    result = engine::EffectsStepFrame(efxID, forward ? i : frames - 1 - i, &fields);
  }
  // Once StepBegin has succeeded, StepEnd runs even if a frame failed. The frame's error is the
  // one returned; StepEnd's own result counts only when all frames succeeded.
  const HRESULT ended = engine::EffectsStepEnd(efxID);
  return FAILED(result) ? result : ended;
}

HRESULT EngineSession::PackGraphic(int gfxID, PackedSurface& out) {
  vireo::VireoState* state = vireo::GetVireoState();
  const int slot = SlotOf(gfxID);
  if (!state || slot < 0) return VIREO_E_INVALID_HANDLE;
  // An empty slot holds no surface, and Pack answers that with the same invalid-handle code.
  return Pack(state->graphics[std::size_t(slot)], depth_, out);
}

HRESULT EngineSession::PackAuxSource(int efxID, int index, PackedSurface& out) {
  vireo::VireoState* state = vireo::GetVireoState();
  const int slot = SlotOf(efxID);
  if (!state || slot < 0 || index < 0 || index >= vireo::kAuxSlots) return VIREO_E_INVALID_HANDLE;
  return Pack(state->auxSources[std::size_t(slot)][std::size_t(index)], depth_, out);
}

HRESULT EngineSession::RenderFrame(int efxID, int gfxB, int frame, bool forward, PackedSurface& out) {
  vireo::VireoState* state = vireo::GetVireoState();
  const int slot = SlotOf(efxID), pictureSlot = SlotOf(gfxB);
  // Both slots must be occupied, because the effect is dereferenced below.
  if (!state || slot < 0 || pictureSlot < 0 || !state->effects[std::size_t(slot)] ||
      !state->graphics[std::size_t(pictureSlot)])
    return VIREO_E_INVALID_HANDLE;
  vireo::CVideoFX& effect = *state->effects[std::size_t(slot)];
  // The negative test comes first; cast to unsigned, -1 would be a huge frame number.
  if (frame < 0 || std::uint32_t(frame) >= effect.frameCount()) return E_INVALIDARG;
  HRESULT hr = effect.PrepareSources(state->auxSources[std::size_t(slot)], state->graphics[std::size_t(pictureSlot)],
                                     forward);
  // Without the clear, pixels this frame does not paint would keep what was in the back buffer
  // before.
  if (SUCCEEDED(hr)) hr = vireo::ClearSurface(state->backBuffer, 0);
  if (SUCCEEDED(hr)) {
    effect.SetCurrentFrame(frame);
    hr = effect.RenderFrame();
  }
  if (SUCCEEDED(hr)) hr = Pack(state->backBuffer, depth_, out);
  // Runs whether or not the steps above succeeded, so a failed render also releases the copy. The
  // early returns come before PrepareSources and skip it.
  effect.ReleaseScreenCopy();
  return hr;
}

}  // namespace fxplay
