/*
 * Picks one printer port back-end for the process and looks up its ports. The first call of
 * backend() builds it under a mutex and publishes its address in an atomic, so later calls skip
 * the lock. port_at and port_numbered search that back-end's list and return pointers into it,
 * which callers hand back to its claim and register methods.
 */
#include <atomic>
#include <mutex>

#include "core/backend_table.h"
#include "norv/parport_test.h"
#include "norv/settings.h"
#include "parport/parport_backend.h"

namespace norv::parport {
namespace {

// "none" stands after "ppdev" because its create function never returns null, so an earlier place
// would hide the host's ports.
constexpr ParportBackendRecord kBackends[] = {
    {"ppdev", "the host's printer ports through Linux ppdev", create_ppdev_backend, false},
    {"none", "no printer ports", create_none_backend, false},
    {"sim", "simulated ports with the snapshot camera (sim:KEY=VALUE,...)", create_sim_backend, true},
};

std::mutex g_lock;
std::unique_ptr<ParportBackend> g_backend;
std::atomic<ParportBackend*> g_current{nullptr};

std::unique_ptr<ParportBackend> start(const std::string& wanted) {
  const auto colon = wanted.find(':');
  const std::string name = wanted.substr(0, colon);
  const std::string argument = colon == std::string::npos ? std::string() : wanted.substr(colon + 1);
  return platform::start_backend(kBackends, "printer port back-end", "NORV_PARPORT", name, wanted,
                                 [&](const ParportBackendRecord& record) { return record.create(argument); });
}

}  // namespace

std::span<const ParportBackendRecord> parport_backends() { return kBackends; }

ParportBackend& backend() {
  if (ParportBackend* current = g_current.load(std::memory_order_acquire)) return *current;
  std::lock_guard guard(g_lock);
  if (!g_backend) {
    g_backend = start(settings::get("PARPORT"));
    g_current.store(g_backend.get(), std::memory_order_release);
  }
  return *g_backend;
}

const PortInfo* port_at(WORD address, unsigned& offset) {
  for (const PortInfo& port : backend().ports()) {
    // A back-end lists a port with base 0 when its address is unknown; matching it would claim
    // addresses 0 to 2.
    if (port.base == 0) continue;
    for (unsigned candidate : {kDataRegister, kStatusRegister, kControlRegister, kExtendedControlRegister}) {
      // The sum is wider than a WORD, so a high base cannot wrap round. With base 0x378, address
      // 0x77A gives offset 0x402.
      if (unsigned(port.base) + candidate == address) {
        offset = candidate;
        return &port;
      }
    }
  }
  return nullptr;
}

const PortInfo* port_numbered(int number) {
  for (const PortInfo& port : backend().ports())
    if (port.number == number) return &port;
  return nullptr;
}

void choose_for_testing(const std::string& setting) {
  std::lock_guard guard(g_lock);
  auto next = start(setting);
  // The new pointer is published before the assignment below destroys the old back-end, so
  // g_current does not point at a dead object.
  g_current.store(next.get(), std::memory_order_release);
  g_backend = std::move(next);
}

}  // namespace norv::parport

namespace norv::parport {

void install_for_testing(std::unique_ptr<ParportBackend> next) {
  std::lock_guard guard(g_lock);
  g_current.store(next.get(), std::memory_order_release);
  g_backend = std::move(next);
}

}  // namespace norv::parport
