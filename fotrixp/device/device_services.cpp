#include "device/device_services.h"

#include <atomic>

#include "acquire/acquisition.h"
#include "transport/driver_transport.h"
#include "transport/port_transport.h"
#include "win/sysinfo.h"

namespace fotrixp {
namespace {

std::unique_ptr<FotrixTransport> create_product_transport(FotrixDevice& device, DWORD platform) {
  if (platform == VER_PLATFORM_WIN32_WINDOWS) return std::make_unique<PortTransport>(device);
  if (platform == VER_PLATFORM_WIN32_NT) return std::make_unique<DriverTransport>(device);
  return nullptr;
}

// The library's own: the processing joins here as it is built.
const DeviceServices kProductServices{create_product_transport, AcquireRawFrame};
std::atomic<const DeviceServices*> g_services{&kProductServices};

}  // namespace

const DeviceServices& device_services() { return *g_services.load(); }

void set_device_services_for_testing(const DeviceServices* services) {
  g_services.store(services ? services : &kProductServices);
}

}  // namespace fotrixp
