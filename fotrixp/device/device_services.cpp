#include "device/device_services.h"

#include <atomic>

#include "acquire/acquisition.h"
#include "transport/port_transport.h"
#include "win/sysinfo.h"

namespace fotrixp {
namespace {

std::unique_ptr<FotrixTransport> create_product_transport(FotrixDevice& device, DWORD platform) {
  if (platform == VER_PLATFORM_WIN32_WINDOWS) return std::make_unique<PortTransport>(device);
  return nullptr;
}

// The library's own: the driver transport and the processing join here as they are built.
const DeviceServices kProductServices{create_product_transport, AcquireRawFrame};
std::atomic<const DeviceServices*> g_services{&kProductServices};

}  // namespace

const DeviceServices& device_services() { return *g_services.load(); }

void set_device_services_for_testing(const DeviceServices* services) {
  g_services.store(services ? services : &kProductServices);
}

}  // namespace fotrixp
