// What the device object hands out to the camera's signal path: a transport for the system it
// runs on, the acquisition of a raw frame through it, and the processing of raw frames into
// picture lines. Each is null until the code that does it is part of the library; the device
// answers as the interfaces say when one is missing (no transport: FTX_E_NOTRANSPORT;
// processing: E_NOTIMPL). Tests stand their own in.
#pragma once

#include <memory>

#include "win/types.h"

namespace fotrixp {

class FotrixDevice;
class FotrixRawFrame;
class FotrixTransport;

struct DeviceServices {
  // A transport for the platform id (1: the port transport, 2: the driver transport), not open.
  std::unique_ptr<FotrixTransport> (*create_transport)(FotrixDevice& device, DWORD platform) = nullptr;
  // Acquires a raw frame on the worker thread: 0 done, 1 no field, 2 no memory, 3 or 4 stopped
  // after retries, 6 no dump file.
  int (*acquire)(FotrixDevice& device, FotrixRawFrame& store, FotrixTransport& transport) = nullptr;
  // Readies processing for the device's current settings; then lines, top line 0, into `bits`
  // (final width x 3 bytes, blue, green, red).
  void (*prepare_processing)(FotrixDevice& device, FotrixRawFrame& store) = nullptr;
  void (*produce_line)(FotrixDevice& device, FotrixRawFrame& store, int line, BYTE* bits) = nullptr;
};

const DeviceServices& device_services();
// Stands `services` in for the library's own (null: back to them). Only while no device lives.
void set_device_services_for_testing(const DeviceServices* services);

}  // namespace fotrixp
