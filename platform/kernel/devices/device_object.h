// The handle behind CreateFileA("\\.\NAMEn") of a driver's device (norv/device_driver.h): the
// requests of DeviceIoControl, those that stay pending until their driver completes them, and
// their results for GetOverlappedResult.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/handle_table.h"
#include "norv/device_driver.h"
#include "win/file.h"
#include "win/ioctl.h"

namespace norv::driver {

// The service and unit a device name stands for ("\\.\FtxTHP2": "FtxTHP", 2); false for a name
// that is not a device's.
bool parse_device_name(const char* name, std::string& service, int& unit);

// CreateFileA of a device name: the handle, or INVALID_HANDLE_VALUE with the error set.
HANDLE open_device(const std::string& service, int unit, DWORD flags);

// GetOverlappedResult on a device handle: false when `file` is no device's (nothing done),
// else true with the call's answer in `result`. A wait does not hold the handle, so that
// closing it from another thread ends the wait.
bool device_overlapped_result(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait, BOOL& result);

class DeviceObject;

// One request the driver has not completed yet.
class PendingRequest final : public Completion {
 public:
  PendingRequest(DeviceObject& owner, OVERLAPPED* overlapped);
  ~PendingRequest();
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  void complete(DWORD error, DWORD transferred) override;
  // Until the driver has completed it.
  void wait() const;
  DWORD error() const { return error_; }
  DWORD transferred() const { return transferred_; }

  Request request;
  // A buffered request's buffer, and where its output goes when it ends.
  std::vector<BYTE> system_buffer;
  BYTE* caller_output = nullptr;

 private:
  friend class DeviceObject;
  DeviceObject* owner_;
  OVERLAPPED* overlapped_;
  HANDLE done_;  // manual reset
  DWORD error_ = ERROR_IO_PENDING;
  DWORD transferred_ = 0;
};

class DeviceObject final : public platform::KernelObject {
 public:
  DeviceObject(std::unique_ptr<Device> device, bool overlapped);
  ~DeviceObject() override;
  DeviceObject(const DeviceObject&) = delete;
  DeviceObject& operator=(const DeviceObject&) = delete;
  const char* kind() const override { return "device"; }

  // Starts a request. Null when it has ended (or failed) with the call's answer in `result`
  // and the error set; otherwise the request a call without OVERLAPPED waits for.
  std::shared_ptr<PendingRequest> control(DWORD code, const void* input, DWORD input_size, void* output,
                                          DWORD output_size, DWORD* returned, OVERLAPPED* overlapped, BOOL& result);
  // The pending request of `overlapped`, or null when it has ended (its OVERLAPPED holds the
  // result).
  std::shared_ptr<PendingRequest> pending(OVERLAPPED* overlapped);
  BOOL cancel_io();

 private:
  friend class PendingRequest;
  void finish(PendingRequest& request, DWORD error, DWORD transferred);

  std::unique_ptr<Device> device_;
  bool overlapped_;
  std::mutex lock_;
  std::map<OVERLAPPED*, std::shared_ptr<PendingRequest>> pending_;
};

}  // namespace norv::driver
