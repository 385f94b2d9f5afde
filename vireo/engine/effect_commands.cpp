// The effect slots: effects from files, containers and memory with their aux pictures, playing
// and stepping them, and moving graphics into their aux sources.
#include <cstdio>
#include <memory>

#include "base/diagnostics.h"
#include "display/surfaces.h"
#include "effects/video_fx.h"
#include "engine/commands.h"
#include "engine/engine_runtime.h"
#include "pictures/border_plot.h"

namespace vireo::engine {
namespace {

// Gathers what an effect needs from the engine state and runtime. The current mode is dereferenced
// without a test, so callers must have passed BeginLoad, which requires one.
EffectEnvironment BuildEnvironment(VireoState& state) {
  EngineRuntime& runtime = Runtime();
  EffectEnvironment environment;
  environment.directDraw = runtime.directDraw;
  environment.backBuffer = state.backBuffer;
  environment.primary = state.primarySurface;
  environment.mode = *state.currentMode;
  environment.workSurfaces = state.workBuffers;
  // A pointer rather than a copy, so a change to the word after loading is still seen through the
  // effect's environment.
  environment.abortFlag = &runtime.abortWord;
  environment.debugFlags = (state.debugFlipViaColor0 ? kDebugFlipViaColour0 : 0u) |
                           (state.debugFlipViaBlit ? kDebugFlipViaBlit : 0u) |
                           (state.debugFxSpeed ? kDebugFxSpeed : 0u);
  environment.audioBufferSeconds = state.audioBufferSeconds;
  environment.fxPriorityClass = state.priorityClass;
  environment.fxPriorityBusy = state.busyPriority;
  environment.fxPriorityRender = state.renderPriority;
  environment.minSkipFlipFields = state.minSkipFlipFields;
  environment.minSkipEffectsFields = state.minSkipEffectsFields;
  // The hooks are made once, on the first load, and owned by the runtime. Environments just borrow
  // the pointer, so the hooks must outlive the effects.
  if (!runtime.hooks) runtime.hooks = MakeEngineHooks();
  environment.hooks = runtime.hooks.get();
  return environment;
}

// Returns the lowest empty slot, or -1 when all are taken. The slot is not reserved: it counts as
// free until an effect is stored in it.
int FreeEffectSlot(const VireoState& state) {
  for (int slot = 0; slot < kHandleSlots; ++slot)
    if (!state.effects[std::size_t(slot)]) return slot;
  return -1;
}

// Gives up the aux pictures together with the effect and empties the slot for reuse. A pointer
// obtained through EffectsGetObject is dead after this.
void DeleteEffect(VireoState& state, int slot) {
  ReleaseAuxSources(state, slot);
  delete state.effects[std::size_t(slot)];
  state.effects[std::size_t(slot)] = nullptr;
}

// Pictures of the effect's aux sources: from the container's "GfxN.jpg" streams, or files.
bool LoadAuxPicture(VireoState& state, RjvContainer* container, const char* name, IDirectDrawSurface** out) {
  PicturePlacementRequest request;
  request.backgroundColour = state.backgroundColour;
  request.displayBitsPerPixel = state.currentMode->depth;
  // A null name counts as a failed load and never reaches the loader.
  return name && SimpleLoadPicFileSurface(Runtime().directDraw, container, name, request, out);
}

// The common start of every load: the checks, a free slot and the environment.
HRESULT BeginLoad(int* efxID, VireoState*& state, int& slot, int line) {
  // Cleared before any check, so a failed load leaves no stale handle behind. Handles are slot +
  // 1, which keeps 0 free to mean none.
  if (efxID) *efxID = 0;
  state = GetVireoState();
  if (!state) return Report(VIREO_E_PLAY_DEPTH, kModule, line);
  if (state->errorTest == 9) return Report(VIREO_E_FILE_FORMAT, kModule, line);
  if (const HRESULT mode = RequireCurrentMode(*state, line); FAILED(mode)) return mode;
  slot = FreeEffectSlot(*state);
  if (slot < 0) return Report(VIREO_E_NO_FREE_HANDLE, kModule, line);
  return S_OK;
}

// Loads one picture per aux slot, from slot 0 upwards. On a failure it deletes the whole effect,
// including pictures already loaded, so callers just return the error and must not touch the slot
// again. A null list with a count above 0 fails in the same way.
HRESULT LoadNamedSources(VireoState& state, int slot, const char** files, int count) {
  for (int i = 0; i < count; ++i) {
    if (!LoadAuxPicture(state, nullptr, files ? files[i] : nullptr, &state.auxSources[std::size_t(slot)][std::size_t(i)])) {
      DeleteEffect(state, slot);
      return Report(VIREO_E_LOAD_PICTURE, kModule, __LINE__);
    }
  }
  return S_OK;
}

HRESULT LoadFromFile(const char* fileName, int* efxID, const char** files, int count, bool containerPictures) {
  VireoState* state = nullptr;
  int slot = 0;
  if (const HRESULT begun = BeginLoad(efxID, state, slot, __LINE__); FAILED(begun)) return begun;
  std::unique_ptr<CVideoFX> effect;
  std::unique_ptr<RjvContainer> container;
  const HRESULT loaded = CVideoFX::CreateFromFile(BuildEnvironment(*state), fileName ? fileName : "", effect, &container);
  if (FAILED(loaded)) return Report(loaded, kModule, __LINE__);
  // From here on the slot owns the effect. It is stored before its pictures are loaded so that
  // DeleteEffect can clean up both if one of them fails.
  state->effects[std::size_t(slot)] = effect.release();
  if (containerPictures && container) {
    // The effect may count more aux sources than a slot row holds, so the loop is capped to keep
    // its writes inside the row.
    const int auxCount = std::min(state->effects[std::size_t(slot)]->auxCount(), kAuxSlots);
    for (int i = 1; i <= auxCount; ++i) {
      char name[16];
      // Stream names count from 1 and aux slots from 0: Gfx1.jpg goes into slot 0.
      std::snprintf(name, sizeof name, "Gfx%1d.jpg", i);
      if (!LoadAuxPicture(*state, container.get(), name, &state->auxSources[std::size_t(slot)][std::size_t(i - 1)])) {
        container.reset();
        DeleteEffect(*state, slot);
        return Report(VIREO_E_LOAD_PICTURE, kModule, __LINE__);
      }
    }
  }
  container.reset();
  if (const HRESULT sources = LoadNamedSources(*state, slot, files, count); FAILED(sources)) return sources;
  if (efxID) *efxID = slot + 1;
  return S_OK;
}

HRESULT LoadFromMemory(void* data, int byteCount, int* efxID, const char** files, int count) {
  VireoState* state = nullptr;
  int slot = 0;
  if (const HRESULT begun = BeginLoad(efxID, state, slot, __LINE__); FAILED(begun)) return begun;
  // The count is tested while still signed: -1 cast to 32 unsigned bits would pass for a size of
  // 4294967295. The image may stay in the caller's memory, so that memory has to last as long as
  // the effect.
  if (!data || byteCount <= 0) return Report(VIREO_E_FILE_FORMAT, kModule, __LINE__);
  std::unique_ptr<CVideoFX> effect;
  const HRESULT loaded =
      CVideoFX::CreateFromMemory(BuildEnvironment(*state), data, std::uint32_t(byteCount), effect);
  if (FAILED(loaded)) return Report(loaded, kModule, __LINE__);
  state->effects[std::size_t(slot)] = effect.release();
  if (const HRESULT sources = LoadNamedSources(*state, slot, files, count); FAILED(sources)) return sources;
  if (efxID) *efxID = slot + 1;
  return S_OK;
}

// The effect of a handle, or null (reported) when the handle names no loaded effect.
CVideoFX* EffectOf(int efxID, VireoState*& state, int line) {
  // Fills in the state for the caller as well. A non-null result also proves that the state exists
  // and that efxID - 1 is a valid slot index, which the commands below rely on.
  state = GetVireoState();
  const int index = SlotIndex(efxID);
  if (!state || index < 0 || !state->effects[std::size_t(index)]) {
    Report(VIREO_E_INVALID_HANDLE, kModule, line);
    return nullptr;
  }
  return state->effects[std::size_t(index)];
}

// Gives null both for a bad handle and for an empty slot, without a report; the callers report it.
IDirectDrawSurface* GraphicOf(const VireoState& state, int gfxID) {
  const int index = SlotIndex(gfxID);
  return index < 0 ? nullptr : state.graphics[std::size_t(index)];
}

// Has no range check of its own, so the handle must have passed EffectOf first. The span views the
// state's own row and copies no pictures.
std::span<IDirectDrawSurface* const> AuxOf(const VireoState& state, int efxID) {
  return state.auxSources[std::size_t(efxID - 1)];
}

}  // namespace

HRESULT EffectsLoadFile(const char* fileName, int* efxID) { return LoadFromFile(fileName, efxID, nullptr, 0, true); }

HRESULT EffectsLoadFileWithSources(const char* fileName, const char** auxSourceFiles, int auxCount, int* efxID) {
  if (efxID) *efxID = 0;
  // Checked before anything is loaded, because LoadNamedSources writes this many entries into the
  // slot's row without a bound of its own.
  if (auxCount < 0 || auxCount > kAuxSlots) return Report(VIREO_E_UNSUPPORTED_PARAMETERS, kModule, __LINE__);
  return LoadFromFile(fileName, efxID, auxSourceFiles, auxCount, false);
}

HRESULT EffectsLoadMemory(void* data, int byteCount, int* efxID) {
  return LoadFromMemory(data, byteCount, efxID, nullptr, 0);
}

HRESULT EffectsLoadMemoryWithSources(void* data, int byteCount, const char** auxSourceFiles, int auxCount,
                                     int* efxID) {
  // Cleared here too, since the range check below can return before BeginLoad gets to do it.
  if (efxID) *efxID = 0;
  if (auxCount < 0 || auxCount > kAuxSlots) return Report(VIREO_E_UNSUPPORTED_PARAMETERS, kModule, __LINE__);
  return LoadFromMemory(data, byteCount, efxID, auxSourceFiles, auxCount);
}

HRESULT EffectsPlay(int efxID, int gfxIDsrcB, int playForward) {
  VireoState* state = GetVireoState();
  if (state && state->errorTest == 10) return Report(VIREO_E_INVALID_HANDLE, kModule, __LINE__);
  CVideoFX* effect = EffectOf(efxID, state, __LINE__);
  // EffectOf has already reported the bad handle, so the code is returned without a second report.
  if (!effect) return VIREO_E_INVALID_HANDLE;
  IDirectDrawSurface* picture = GraphicOf(*state, gfxIDsrcB);
  if (!picture) return Report(VIREO_E_INVALID_HANDLE, kModule, __LINE__);
  // Loading asks for a current mode but not for a primary surface, so playing has to test for the
  // surface itself.
  if (!state->primarySurface) return Report(VIREO_E_PLAY_DEPTH, kModule, __LINE__);
  return Report(effect->Play(AuxOf(*state, efxID), picture, playForward != 0), kModule, __LINE__);
}

HRESULT EffectsFree(int efxID) {
  VireoState* state = nullptr;
  if (!EffectOf(efxID, state, __LINE__)) return VIREO_E_INVALID_HANDLE;
  DeleteEffect(*state, efxID - 1);
  return S_OK;
}

// Moves a graphic into an aux source of an effect. The picture changes owner: its graphics slot is
// emptied, so gfxID no longer names it and it will be released with the effect. All checks come
// before the first change, so a refused call leaves both sides as they were.
HRESULT EffectsSetSource(int efxID, int gfxID, int sourceIndex) {
  VireoState* state = nullptr;
  if (!EffectOf(efxID, state, __LINE__)) return VIREO_E_INVALID_HANDLE;
  IDirectDrawSurface* picture = GraphicOf(*state, gfxID);
  if (!picture) return Report(VIREO_E_INVALID_HANDLE, kModule, __LINE__);
  // The index counts from 0, unlike the handles, and is limited by the size of the row rather than
  // by the effect's own aux count.
  if (sourceIndex < 0 || sourceIndex >= kAuxSlots) return Report(VIREO_E_UNSUPPORTED_PARAMETERS, kModule, __LINE__);
  IDirectDrawSurface*& aux = state->auxSources[std::size_t(efxID - 1)][std::size_t(sourceIndex)];
  // The slot may already hold a picture; it is given back before the new one moves in.
  if (aux) aux->Release();
  aux = picture;
  state->graphics[std::size_t(gfxID - 1)] = nullptr;
  return S_OK;
}

HRESULT EffectsGetInfo(int efxID, EffectInfo* info) {
  VireoState* state = nullptr;
  CVideoFX* effect = EffectOf(efxID, state, __LINE__);
  if (!effect) return VIREO_E_INVALID_HANDLE;
  return Report(effect->GetInfo(info), kModule, __LINE__);
}

HRESULT EffectsGetObject(int efxID, void** object) {
  if (object) *object = nullptr;
  VireoState* state = nullptr;
  CVideoFX* effect = EffectOf(efxID, state, __LINE__);
  if (!effect) return VIREO_E_INVALID_HANDLE;
  // The slot keeps ownership: the caller gets a plain pointer that is valid until the effect is
  // freed. With a null object the call just checks the handle.
  if (object) *object = effect;
  return S_OK;
}

// Hands over the pictures for a stepped play. EffectsStepFrame passes only a frame number, so this
// call has to come first.
HRESULT EffectsStepBegin(int efxID, int gfxIDsrcB) {
  VireoState* state = nullptr;
  CVideoFX* effect = EffectOf(efxID, state, __LINE__);
  if (!effect) return VIREO_E_INVALID_HANDLE;
  IDirectDrawSurface* picture = GraphicOf(*state, gfxIDsrcB);
  if (!picture) return Report(VIREO_E_INVALID_HANDLE, kModule, __LINE__);
  if (!state->primarySurface) return Report(VIREO_E_PLAY_DEPTH, kModule, __LINE__);
  return Report(effect->StepBegin(AuxOf(*state, efxID), picture), kModule, __LINE__);
}

HRESULT EffectsStepFrame(int efxID, int frame, double* time) {
  VireoState* state = nullptr;
  CVideoFX* effect = EffectOf(efxID, state, __LINE__);
  if (!effect) return VIREO_E_INVALID_HANDLE;
  // Tested again on each step, since nothing here keeps the surface alive between calls.
  if (!state->primarySurface) return Report(VIREO_E_PLAY_DEPTH, kModule, __LINE__);
  return Report(effect->StepFrame(frame, time), kModule, __LINE__);
}

// Does not ask for a primary surface, so a stepped play can still be ended after the surface has
// gone.
HRESULT EffectsStepEnd(int efxID) {
  VireoState* state = nullptr;
  CVideoFX* effect = EffectOf(efxID, state, __LINE__);
  if (!effect) return VIREO_E_INVALID_HANDLE;
  return Report(effect->StepEnd(), kModule, __LINE__);
}

}  // namespace vireo::engine
