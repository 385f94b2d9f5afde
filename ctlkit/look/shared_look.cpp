// The library's process-wide look state: the loaded look configuration and
// light position, and the one render engine and cursor provider that every control shares,
// created and released under the library lock.
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "ctlkit/classes.h"
#include "ctlkit/look_config.h"
#include "ctlkit/xeng.h"

namespace ctlkit {
namespace {

// The lock and the state live at namespace scope, made when the library is loaded rather than
// at first use. The library's detach gives the configuration back (the classes' end), and it
// runs after the destructors of statics first made after the attach, as these would be when the
// classes start: the detach would then release a configuration already deleted.

// Serialises the shared objects' creation and release, and the configuration's loading.
std::recursive_mutex g_library_lock;

struct SharedLook {
  std::unique_ptr<LookConfig> config;
  bool loaded = false;
  std::array<LONG, 3> light{-200, -200, 200};
  INorvRenderEngine* engine = nullptr;
  INorvCursors* cursors = nullptr;
};

constinit SharedLook g_shared;

std::recursive_mutex& LibraryLock() { return g_library_lock; }
SharedLook& Shared() { return g_shared; }

// The kept object with one more reference, or a new one made by class (prepared by `ready`)
// and kept; null when it cannot be made.
template <class Interface, class Ready>
Interface* TakeShared(Interface*& kept, REFCLSID clsid, REFIID iid, Ready&& ready) {
  std::lock_guard lock(LibraryLock());
  if (kept != nullptr) {
    kept->AddRef();
    return kept;
  }
  Interface* made = nullptr;
  if (FAILED(CreateObjectByClass(clsid, iid, reinterpret_cast<void**>(&made)))) return nullptr;
  ready(made);
  kept = made;
  return made;
}

template <class Interface>
ULONG ReleaseShared(Interface*& kept) {
  std::lock_guard lock(LibraryLock());
  if (kept == nullptr) return 0;
  const ULONG left = kept->Release();
  if (left == 0) kept = nullptr;
  return left;
}

}  // namespace
}  // namespace ctlkit

using ctlkit::LibraryLock;
using ctlkit::Shared;

BOOL LoadLookConfig() {
  std::lock_guard lock(LibraryLock());
  auto& shared = Shared();
  if (shared.loaded) return TRUE;
  for (const char* path : {"Config\\XEng.cfg", "..\\Config\\XEng.CFG", "XEng.cfg"}) {
    auto config = std::make_unique<LookConfig>();
    if (config->Read(path) != S_OK) continue;
    const char* keys[3] = {"lightpos.x", "lightpos.y", "lightpos.z"};
    for (int i = 0; i < 3; ++i) {
      if (const char* value = config->Find(keys[i])) shared.light[static_cast<std::size_t>(i)] = std::atoi(value);
    }
    shared.config = std::move(config);
    break;
  }
  shared.loaded = true;
  return TRUE;
}

int ReleaseLookConfig() {
  std::lock_guard lock(LibraryLock());
  auto& shared = Shared();
  shared.config.reset();
  // What the file set goes with it: a later load without a file lights from the defaults.
  shared.light = {-200, -200, 200};
  if (!shared.loaded) return 1;
  shared.loaded = false;
  return 0;
}

const LookConfig* CurrentLookConfig() {
  std::lock_guard lock(LibraryLock());
  return Shared().config.get();
}

void GetLookLightPosition(LONG light[3]) {
  std::lock_guard lock(LibraryLock());
  for (std::size_t i = 0; i < 3; ++i) light[i] = Shared().light[i];
}

INorvRenderEngine* GetRenderEngine() {
  // The light map uses the light position as it stands when the engine is made.
  return ctlkit::TakeShared(Shared().engine, CLSID_NorvRenderEngine, IID_INorvRenderEngine,
                            [](INorvRenderEngine* engine) { engine->BuildLightMap(Shared().light.data()); });
}

ULONG ReleaseRenderEngine() { return ctlkit::ReleaseShared(Shared().engine); }

INorvCursors* GetCursorProvider() {
  return ctlkit::TakeShared(Shared().cursors, CLSID_NorvCursors, IID_INorvCursors, [](INorvCursors*) {});
}

ULONG ReleaseCursorProvider() { return ctlkit::ReleaseShared(Shared().cursors); }
