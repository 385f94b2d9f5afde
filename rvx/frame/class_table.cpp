/*
 * Pairs each of the library's three class ids with the routine that makes its object, and offers
 * the pairs in two orders, one for matching and one for registration.
 */
#include "frame/class_table.h"

#include <array>

#include "browser/browser_object.h"
#include "picon/picon_cache_object.h"
#include "view/tile_view_object.h"
#include "rvx/rvx_ids.h"
#include "win/com.h"

namespace rvx {

namespace {

HRESULT create_browser(REFIID iid, void** out) { return zxr::CreateThenQuery(&BinBrowserObject::Make, iid, out); }

HRESULT create_tile_view(REFIID iid, void** out) { return zxr::CreateThenQuery(&BinTileViewObject::Make, iid, out); }

HRESULT create_picon_cache(REFIID iid, void** out) { return zxr::CreateThenQuery(&PiconCache::Make, iid, out); }

constexpr std::array<zxr::ClassEntry, 3> kClasses{{
    {&CLSID_BinTileView, &create_tile_view},
    {&CLSID_BinBrowser, &create_browser},
    {&CLSID_PiconCache, &create_picon_cache},
}};

// Picked by index, so moving an entry in kClasses changes this order as well: entry 1, BinBrowser,
// comes first here.
constexpr std::array<zxr::ClassEntry, 3> kRegistrationOrder{{kClasses[1], kClasses[0], kClasses[2]}};

}  // namespace

std::span<const zxr::ClassEntry> class_table() { return kClasses; }

std::span<const zxr::ClassEntry> registration_order() { return kRegistrationOrder; }

}  // namespace rvx
