#include "device/device_services.h"

#include <atomic>

namespace fotrixp {
namespace {

// The library's own: the transports, the acquisition and the processing join here as they
// are built.
const DeviceServices kProductServices{};
std::atomic<const DeviceServices*> g_services{&kProductServices};

}  // namespace

const DeviceServices& device_services() { return *g_services.load(); }

void set_device_services_for_testing(const DeviceServices* services) {
  g_services.store(services ? services : &kProductServices);
}

}  // namespace fotrixp
