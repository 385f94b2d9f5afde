// zxr_mmx's four exports over its class list. The window display and the image book join the
// list (in this order, after the raster) as they are built.
#include <array>

#include "zxr/server_frame.h"
#include "zxr_raster.h"

namespace {

const std::array<zxr::ClassEntry, 1> kClasses{{
    {&CLSID_ZXR, &zxr::ZxrRaster::Create},
}};

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return zxr::FrameGetClassObject(kClasses, clsid, iid, out);
}

STDAPI DllCanUnloadNow() { return zxr::FrameCanUnloadNow(); }
