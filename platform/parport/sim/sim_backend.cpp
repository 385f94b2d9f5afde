/*
 * Builds a printer port backend from simulated ports and passes claims and register accesses on to
 * them. create_sim_backend parses the option text, loads the scene and hands both to SimBackend,
 * whose constructor makes the ports and gives at most one of them the camera. After that, claims
 * and register accesses find their port by number through port(), and a SimClaim prints to it. The
 * backend owns the ports, so a claim must not outlive it.
 */
#include "parport/sim/sim_backend.h"

#include <cstdio>

namespace norv::parport::sim {
namespace {

class SimClaim final : public PortClaim {
 public:
  explicit SimClaim(SimulatedPort* port) : port_(port) {}
  DWORD write_data(std::span<const BYTE> bytes, DWORD& written, const std::atomic<bool>& cancel) override {
    written = 0;
    for (BYTE byte : bytes) {
      // Checked before each byte, so after an abort `written` counts exactly the bytes already
      // printed.
      if (cancel.load()) return ERROR_OPERATION_ABORTED;
      port_->print(std::span(&byte, 1));
      ++written;
    }
    return ERROR_SUCCESS;
  }

 private:
  SimulatedPort* port_;
};

}  // namespace

WORD simulated_port_base(int number) {
  static constexpr WORD kBiosBases[] = {0x378, 0x278, 0x3BC};
  // Numbers start at 1: port 4 gets 0xC000, port 5 gets 0xC010.
  return number <= 3 ? kBiosBases[number - 1] : WORD(0xC000 + 0x10 * (number - 4));
}

SimBackend::SimBackend(const SimOptions& options, std::shared_ptr<const Scene> scene) {
  for (int number = 1; number <= options.ports; ++number) {
    infos_.push_back({number, simulated_port_base(number)});
    // Numbers start at 1, so camera=0 matches no port and leaves all of them empty.
    auto camera = number == options.camera ? std::make_shared<SimulatedCamera>(options, scene) : nullptr;
    ports_.push_back(std::make_unique<SimulatedPort>(std::move(camera)));
  }
}

SimulatedPort* SimBackend::port(int number) {
  return number >= 1 && number <= int(ports_.size()) ? ports_[std::size_t(number - 1)].get() : nullptr;
}

DWORD SimBackend::claim(const PortInfo& info, std::unique_ptr<PortClaim>& claim) {
  SimulatedPort* simulated = port(info.number);
  if (!simulated) return ERROR_FILE_NOT_FOUND;
  claim = std::make_unique<SimClaim>(simulated);
  return ERROR_SUCCESS;
}

BYTE SimBackend::read_register(const PortInfo& info, unsigned offset) {
  SimulatedPort* simulated = port(info.number);
  // An unknown port reads 0xFF, as an unknown offset does on a known one.
  return simulated ? simulated->read(offset) : 0xFF;
}

void SimBackend::write_register(const PortInfo& info, unsigned offset, BYTE value) {
  if (SimulatedPort* simulated = port(info.number)) simulated->write(offset, value);
}

}  // namespace norv::parport::sim

namespace norv::parport {

std::unique_ptr<ParportBackend> create_sim_backend(const std::string& argument) {
  std::string error;
  auto options = sim::parse_sim_options(argument, error);
  std::shared_ptr<const sim::Scene> scene;
  // Skipped when parsing failed, so `error` still holds the parser's message for the output below.
  if (options) scene = sim::Scene::load(options->scene, error);
  if (!options || !scene) {
    std::fprintf(stderr, "norv: NORV_PARPORT=sim:%s: %s\n", argument.c_str(), error.c_str());
    return nullptr;
  }
  return std::make_unique<sim::SimBackend>(*options, std::move(scene));
}

}  // namespace norv::parport

#include "norv/parport_test.h"

namespace norv::parport {

// Returns the default view when the backend is not the simulator or has no such port. The camera's
// values come from one state() call, taken under its lock, so they agree with each other.
SimulatedPortView simulated_port(int number) {
  SimulatedPortView view;
  auto* simulator = dynamic_cast<sim::SimBackend*>(&backend());
  sim::SimulatedPort* port = simulator ? simulator->port(number) : nullptr;
  if (!port) return view;
  view.simulated = true;
  view.printed = port->printed();
  if (sim::SimulatedCamera* camera = port->camera()) {
    const sim::CameraState state = camera->state();
    view.camera = true;
    view.powered = state.powered;
    view.configured = state.configured;
    view.attempts = state.attempts;
    view.captures = state.captures;
    view.terminated = state.terminated;
    view.short_line = state.short_line;
    view.preview_lines = state.preview_lines;
  }
  return view;
}

}  // namespace norv::parport
