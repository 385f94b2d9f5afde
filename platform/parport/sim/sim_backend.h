// NORV_PARPORT=sim[:KEY=VALUE,...]: simulated ports with the snapshot camera on one of them.
#pragma once

#include <memory>
#include <vector>

#include "parport/parport_backend.h"
#include "parport/sim/sim_port.h"

namespace norv::parport::sim {

class SimBackend final : public ParportBackend {
 public:
  SimBackend(const SimOptions& options, std::shared_ptr<const Scene> scene);

  const char* name() const override { return "sim"; }
  std::span<const PortInfo> ports() const override { return infos_; }
  DWORD claim(const PortInfo& port, std::unique_ptr<PortClaim>& claim) override;
  BYTE read_register(const PortInfo& port, unsigned offset) override;
  void write_register(const PortInfo& port, unsigned offset, BYTE value) override;

  // The port of an LPT number (null beyond the enumerated ones).
  SimulatedPort* port(int number);

 private:
  std::vector<PortInfo> infos_;
  std::vector<std::unique_ptr<SimulatedPort>> ports_;
};

// The base of the n-th simulated port (from 1).
WORD simulated_port_base(int number);

}  // namespace norv::parport::sim
