/*
 * Keeps the table of functions through which the device gets its transport, acquires a raw frame
 * and turns it into picture lines. An atomic pointer selects the table, the library's own at
 * first, and device_services() hands out whichever was stored last. The table is not copied, so
 * one stood in must outlive its use.
 */
#include "device/device_services.h"

#include <atomic>

#include "acquire/acquisition.h"
#include "device/fotrix_device.h"
#include "process/frame_processor.h"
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

// The processor belongs to the store, so what is readied here serves later produce_line calls only
// on the same store.
void prepare_processing(FotrixDevice& device, FotrixRawFrame& store) {
  ProcessInputs inputs;
  inputs.settings = device.ProcessSettings();
  inputs.crop_left = device.CropLeft();
  inputs.crop_right = device.CropRight();
  inputs.crop_top = device.CropTop();
  inputs.crop_bottom = device.CropBottom();
  inputs.filter = device.ProcessFilter();
  store.processor().Prepare(inputs, store);
}

void produce_line(FotrixDevice&, FotrixRawFrame& store, int line, BYTE* bits) {
  store.processor().ProduceLine(store, line, bits);
}

const DeviceServices kProductServices{create_product_transport, AcquireRawFrame, prepare_processing, produce_line};
std::atomic<const DeviceServices*> g_services{&kProductServices};

}  // namespace

const DeviceServices& device_services() { return *g_services.load(); }

void set_device_services_for_testing(const DeviceServices* services) {
  // Null never reaches the pointer, so device_services() can dereference it unchecked.
  g_services.store(services ? services : &kProductServices);
}

}  // namespace fotrixp
