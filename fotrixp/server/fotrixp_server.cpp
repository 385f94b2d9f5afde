// The fotrixp in-process server: its one class, the PAL capture device.
#include "device/fotrix_device.h"
#include "foundation/comutils.h"
#include "notify/notify_window.h"

namespace fotrixp {
namespace {

// The process's notification window goes with the library.
void class_init(BOOL init, const CLSID* /*clsid*/) {
  if (!init) CloseNotifyWindow();
}

ComUtilsClassEntry g_device(&CLSID_FotrixDevicePAL, FotrixDevice::CreateObject, class_init, nullptr);

}  // namespace
}  // namespace fotrixp
