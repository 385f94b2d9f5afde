#include "frame/class_table.h"

#include <array>

#include "rvx/rvx_ids.h"
#include "win/com.h"

namespace rvx {

namespace {

// The objects of the three classes join here as they are built (the tile view and the browser
// come with the bin browser itself, the cache with the picon cache).
HRESULT not_built(REFIID, void** out) {
  if (out != nullptr) *out = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

constexpr std::array<zxr::ClassEntry, 3> kClasses{{
    {&CLSID_BinTileView, &not_built},
    {&CLSID_BinBrowser, &not_built},
    {&CLSID_PiconCache, &not_built},
}};

constexpr std::array<zxr::ClassEntry, 3> kRegistrationOrder{{kClasses[1], kClasses[0], kClasses[2]}};

}  // namespace

std::span<const zxr::ClassEntry> class_table() { return kClasses; }

std::span<const zxr::ClassEntry> registration_order() { return kRegistrationOrder; }

}  // namespace rvx
