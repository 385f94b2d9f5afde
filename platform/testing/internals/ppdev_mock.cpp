/*
 * Stands in for the parallel-port device calls, so that the real back-end runs without a device.
 * Opening a node hands out a descriptor tied to one of two simulated ports, and later ioctls go
 * through that descriptor to the port's registers. Open, ioctl, write and close are noted in the
 * caller's PpdevMock before any error set there is answered, so failed calls show in the log too.
 */
#include "norv/ppdev_mock.h"

#include <cstdio>

#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <memory>

#include "parport/parport_backend.h"
#include "parport/ppdev/ppdev_system.h"
#include "parport/sim/sim_port.h"

namespace norv::test_internals {
namespace {

namespace sim = norv::parport::sim;

class MockPpdevSystem final : public norv::parport::PpdevSystem {
 public:
  // Bad options leave `options` empty and skip the scene, so either failure ends in the abort with
  // the parser's or loader's message.
  MockPpdevSystem(PpdevMock& mock, const std::string& sim_options) : s_(mock) {
    std::string error;
    auto options = sim::parse_sim_options(sim_options, error);
    auto scene = options ? sim::Scene::load(options->scene, error) : nullptr;
    if (!options || !scene) {
      std::fprintf(stderr, "the mock's camera cannot start: %s\n", error.c_str());
      std::abort();
    }
    ports_[0] = std::make_unique<sim::SimulatedPort>(std::make_shared<sim::SimulatedCamera>(*options, std::move(scene)));
    ports_[1] = std::make_unique<sim::SimulatedPort>(nullptr);
  }

  std::vector<int> node_numbers() override { return s_.nodes; }
  // The base addresses are in decimal: 888 is 0x378 and 632 is 0x278. Any other path reads as
  // empty text.
  std::string read_text(const std::string& path) override {
    if (path == "/proc/sys/dev/parport/parport0/base-addr") return "888\t1912\n";
    if (path == "/proc/sys/dev/parport/parport1/base-addr") return "632\t-1\n";
    return {};
  }
  int open(const std::string& path) override {
    note("open " + path);
    if (auto error = s_.open_errors.find(path); error != s_.open_errors.end()) return -error->second;
    const int fd = next_fd_++;
    // The last character picks the port: "/dev/parport1" gives 1, the port without a camera.
    port_of_fd_[fd] = path.back() - '0';
    return fd;
  }
  // Errors come back as negative errno values. Requests without a register line below, such as
  // PPCLAIM, succeed and change nothing.
  int ioctl(int fd, unsigned long request, void* argument) override {
    note(name_of(request));
    if (auto error = s_.ioctl_errors.find(request); error != s_.ioctl_errors.end()) return -error->second;
    sim::SimulatedPort& port = *ports_[port_of_fd_.at(fd)];
    auto* byte = static_cast<unsigned char*>(argument);
    if (request == PPRDATA) *byte = port.read(0);
    if (request == PPRSTATUS) *byte = port.read(1);
    if (request == PPRCONTROL) *byte = port.read(2) & 0x0F;
    if (request == PPWDATA) port.write(0, *byte);
    // Only the low four bits come from the caller; bits 4 and 5 keep the port's state. With 0x2C
    // in the port, writing 0x01 gives 0x21.
    if (request == PPWCONTROL) port.write(2, std::uint8_t((port.read(2) & 0x30) | (*byte & 0x0F)));
    return 0;
  }
  long write(int, const void* bytes, std::size_t count) override {
    note("write " + std::to_string(count));
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    s_.written.insert(s_.written.end(), data, data + count);
    return long(count);
  }
  void close(int fd) override { note("close " + std::to_string(fd)); }

 private:
  void note(const std::string& call) {
    ++s_.counts[call];
    if (s_.logging) s_.log.push_back(call);
  }
  static std::string name_of(unsigned long request) {
    switch (request) {
      case PPEXCL: return "PPEXCL";
      case PPCLAIM: return "PPCLAIM";
      case PPRELEASE: return "PPRELEASE";
      case PPSETMODE: return "PPSETMODE";
      case PPSETTIME: return "PPSETTIME";
      case PPRDATA: return "PPRDATA";
      case PPWDATA: return "PPWDATA";
      case PPRSTATUS: return "PPRSTATUS";
      case PPRCONTROL: return "PPRCONTROL";
      case PPWCONTROL: return "PPWCONTROL";
      case PPDATADIR: return "PPDATADIR";
      default: return "?";
    }
  }

  // Held by reference and looked up at each call, so a test can change the errors between calls.
  PpdevMock& s_;
  std::unique_ptr<sim::SimulatedPort> ports_[2];
  int next_fd_ = 10;
  std::map<int, int> port_of_fd_;
};

}  // namespace

// The simulated camera is built first, so bad `sim_options` abort the process instead of returning
// false.
bool install_ppdev_mock(PpdevMock& mock, const std::string& sim_options) {
  auto backend = norv::parport::make_ppdev_backend(std::make_unique<MockPpdevSystem>(mock, sim_options));
  if (!backend) return false;
  norv::parport::install_for_testing(std::move(backend));
  return true;
}

}  // namespace norv::test_internals
