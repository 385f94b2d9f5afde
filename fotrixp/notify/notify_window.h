// The process's one hidden notification window, "ftxNfyWnd" ("nfy"): made by the first device
// object on its thread, destroyed when the library unloads. WM_FTXNFY_EVENT carries the device
// it is for; the window takes that device's oldest queued record and calls its client's sink.
// A message for a device that no longer lives is ignored.
#pragma once

#include "fotrixp/fotrix_device.h"

namespace fotrixp {

class FotrixNotifyProxy;

// A device as the window sees it.
class NotifyTarget {
 public:
  // The queued sink's proxy and the client's sink, each with a reference for the caller (null
  // when there is none).
  virtual void DeliveryReferences(FotrixNotifyProxy*& proxy, IFotrixNotify*& sink) = 0;

 protected:
  ~NotifyTarget() = default;
};

// The window, made on the calling thread when there is none yet; null when it cannot be made.
HWND NotifyWindow();
// Destroys the window (on its own thread; from another, it is left harmless) and its class.
void CloseNotifyWindow();

// Devices that the window may deliver for, between their construction and destruction.
void RegisterNotifyTarget(NotifyTarget* target);
void UnregisterNotifyTarget(NotifyTarget* target);

}  // namespace fotrixp
