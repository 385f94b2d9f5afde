// Drivers in user space, behind the device names "\\.\NAME" and "\\.\NAMEn". CreateFileA of
// "\\.\FtxTHP2" finds the service "FtxTHP" (the name less its unit number, here 2): the key
// HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\FtxTHP names the driver's module in its
// "ImagePath" value; no key (or a module that is no driver) gives ERROR_FILE_NOT_FOUND. The module
// is loaded and asked, through its DllGetClassObject, for CLSID_NorvDeviceDriver (the interface
// identifier alike), which answers its `Driver`; each handle is one `Device` the driver opens.
//
// DeviceIoControl passes a request to the handle's device. Buffered requests (method 0 of the
// control code) reach the driver in a buffer of the layer's, the output copied back when the
// request ends; the other methods pass the caller's buffers. A request ends at once or stays
// pending until the driver completes it: on a handle opened with FILE_FLAG_OVERLAPPED the call
// then answers ERROR_IO_PENDING and GetOverlappedResult takes the result; otherwise the call waits.
// CancelIo, and closing the handle, end what is pending with ERROR_OPERATION_ABORTED.
#pragma once

#include <memory>

#include "win/guid.h"
#include "win/types.h"

namespace norv::driver {

// {6E6F7276-4456-4452-8001-000000000001}
inline constexpr CLSID CLSID_NorvDeviceDriver = {0x6E6F7276, 0x4456, 0x4452,
                                                 {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};

struct Request {
  DWORD code = 0;
  const BYTE* input = nullptr;
  DWORD input_size = 0;
  BYTE* output = nullptr;
  DWORD output_size = 0;
};

// How a pending request ends: the driver calls `complete` once, from any thread, with the Win32
// error and the bytes of output written.
class Completion {
 public:
  virtual void complete(DWORD error, DWORD transferred) = 0;

 protected:
  ~Completion() = default;
};

class Device {
 public:
  virtual ~Device() = default;
  // Runs a request. Ending at once: the error (ERROR_SUCCESS when it succeeded) with
  // `transferred` set, and `completion` is never called. Staying pending: ERROR_IO_PENDING, and
  // `completion` is called when it ends (the buffers stay valid until then).
  virtual DWORD control(const Request& request, DWORD& transferred, Completion& completion) = 0;
  // Ends every pending request with ERROR_OPERATION_ABORTED, returning once they have ended.
  virtual void cancel_all() = 0;
};

class Driver {
 public:
  // A device for a new handle on unit `unit` (0 when the name has no number): ERROR_SUCCESS with
  // `device` set, or the error CreateFileA answers (ERROR_FILE_NOT_FOUND: no such unit).
  virtual DWORD open(int unit, std::unique_ptr<Device>& device) = 0;

 protected:
  ~Driver() = default;
};

// What the system tells a driver of the printer ports: the register base of LPT `number` as the
// port back-end enumerates it, 0 when there is no such port.
WORD printer_port_base(int number);

}  // namespace norv::driver
