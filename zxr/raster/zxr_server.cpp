// zxr_mmx's entry point and four exports over its class list. The window display and the image
// book join the list (in this order, after the raster) as they are built.
#include <array>

#include "norv/dll_main.h"
#include "zxr/server_frame.h"
#include "wmx_display.h"
#include "book/zxr_image_book.h"
#include "zxr_raster.h"

namespace {

const std::array<zxr::ClassEntry, 3> kClasses{{
    {&CLSID_ZXR, &zxr::ZxrRaster::Create},
    {&CLSID_WMX, &zxr::WmxDisplay::Create},
    {&CLSID_ImageBook, &zxr::ZxrImageBook::Create},
}};

BOOL DllMain(HINSTANCE instance, DWORD, LPVOID) {
  zxr::FrameModule = instance;
  return TRUE;
}

}  // namespace

NORV_DLL_MAIN(DllMain);

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return zxr::FrameGetClassObject(kClasses, clsid, iid, out);
}

STDAPI DllCanUnloadNow() { return zxr::FrameCanUnloadNow(); }

STDAPI DllRegisterServer() { return zxr::FrameRegisterServer(kClasses); }

STDAPI DllUnregisterServer() { return zxr::FrameUnregisterServer(kClasses); }
