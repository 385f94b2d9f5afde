/*
 * Tells a wave device's owner of an open, a close or a finished block by the callback type picked
 * at open; CALLBACK_NULL makes notify do nothing.
 */
#include "mm/wave_device.h"
#include "win/sync.h"
#include "win/user.h"
#include "win/wait.h"

namespace norv::mm {

bool Notifier::valid_type(DWORD flags) {
  DWORD type = flags & CALLBACK_TYPEMASK;
  return type == CALLBACK_NULL || type == CALLBACK_EVENT || type == CALLBACK_FUNCTION || type == CALLBACK_WINDOW;
}

void Notifier::notify(UINT message, DWORD_PTR param1) const {
  switch (type_) {
    case CALLBACK_EVENT:
      // An event carries neither the message nor the header.
      SetEvent(reinterpret_cast<HANDLE>(callback_));
      break;
    case CALLBACK_FUNCTION:
      if (callback_) reinterpret_cast<LPWAVECALLBACK>(callback_)(device_, message, instance_, param1, 0);
      break;
    case CALLBACK_WINDOW:
      PostMessageA(reinterpret_cast<HWND>(callback_), message, reinterpret_cast<WPARAM>(device_), LPARAM(param1));
      break;
    default:
      break;
  }
}

}  // namespace norv::mm
