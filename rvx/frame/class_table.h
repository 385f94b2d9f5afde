// rvx's class table: the order in which DllGetClassObject matches class ids, and the order in
// which registration writes them. A class whose objects are not built into the library yet
// answers CLASS_E_CLASSNOTAVAILABLE when an object is asked of its factory.
#pragma once

#include <span>

#include "zxr/server_frame.h"

namespace rvx {

// BinTileView, BinBrowser, PiconCache.
std::span<const zxr::ClassEntry> class_table();
// BinBrowser, BinTileView, PiconCache.
std::span<const zxr::ClassEntry> registration_order();

}  // namespace rvx
