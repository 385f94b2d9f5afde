// The ppdev back-end on a mock descriptor: the ioctl sequence of a claim and of each register
// access, the Win32 errors of missing, busy and forbidden nodes, printing through write(2), and
// the camera protocol run through the mock onto the simulated camera.
#include <gtest/gtest.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "norv/camera_images.h"
#include "norv/parport_test.h"
#include "parport/parport_backend.h"
#include "parport/ppdev/ppdev_system.h"
#include "parport/sim/sim_port.h"
#include "parport_driver.h"
#include "win/conio.h"
#include "win/file.h"

namespace {

namespace sim = norv::parport::sim;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// /dev/parport0 and /dev/parport1 at 0x378 and 0x278, each a simulated port (the camera on the
// first); every call is logged.
class MockPpdev final : public norv::parport::PpdevSystem {
 public:
  struct State {
    std::vector<std::string> log;
    std::map<std::string, int> open_errors;   // node path -> errno
    std::map<unsigned long, int> ioctl_errors;  // request -> errno
    std::vector<std::uint8_t> written;
    std::vector<int> nodes = {0, 1};
    std::unique_ptr<sim::SimulatedPort> ports[2];
    int next_fd = 10;
    std::map<int, int> port_of_fd;
  };
  explicit MockPpdev(State& state) : s_(state) {}

  std::vector<int> node_numbers() override { return s_.nodes; }
  std::string read_text(const std::string& path) override {
    if (path == "/proc/sys/dev/parport/parport0/base-addr") return "888\t1912\n";
    if (path == "/proc/sys/dev/parport/parport1/base-addr") return "632\t-1\n";
    return {};
  }
  int open(const std::string& path) override {
    s_.log.push_back("open " + path);
    if (auto error = s_.open_errors.find(path); error != s_.open_errors.end()) return -error->second;
    const int fd = s_.next_fd++;
    s_.port_of_fd[fd] = path.back() - '0';
    return fd;
  }
  int ioctl(int fd, unsigned long request, void* argument) override {
    s_.log.push_back(name_of(request));
    if (auto error = s_.ioctl_errors.find(request); error != s_.ioctl_errors.end()) return -error->second;
    sim::SimulatedPort& port = *s_.ports[s_.port_of_fd.at(fd)];
    auto* byte = static_cast<unsigned char*>(argument);
    if (request == PPRDATA) *byte = port.read(0);
    if (request == PPRSTATUS) *byte = port.read(1);
    if (request == PPRCONTROL) *byte = port.read(2) & 0x0F;
    if (request == PPWDATA) port.write(0, *byte);
    if (request == PPWCONTROL) port.write(2, std::uint8_t((port.read(2) & 0x30) | (*byte & 0x0F)));
    return 0;
  }
  long write(int, const void* bytes, std::size_t count) override {
    s_.log.push_back("write " + std::to_string(count));
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    s_.written.insert(s_.written.end(), data, data + count);
    return long(count);
  }
  void close(int fd) override { s_.log.push_back("close " + std::to_string(fd)); }

 private:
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
  State& s_;
};

class Ppdev : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto options = sim::parse_sim_options("", error);
    auto scene = sim::Scene::load("bars", error);
    state_.ports[0] = std::make_unique<sim::SimulatedPort>(std::make_shared<sim::SimulatedCamera>(*options, std::move(scene)));
    state_.ports[1] = std::make_unique<sim::SimulatedPort>(nullptr);
  }
  void TearDown() override { norv::parport::choose_for_testing("none"); }

  void install() {
    auto backend = norv::parport::make_ppdev_backend(std::make_unique<MockPpdev>(state_));
    ASSERT_TRUE(backend);
    norv::parport::install_for_testing(std::move(backend));
  }
  std::vector<std::string> take_log() { return std::exchange(state_.log, {}); }

  MockPpdev::State state_;
};

using Log = std::vector<std::string>;

TEST_F(Ppdev, WithoutNodesThereIsNoBackend) {
  state_.nodes.clear();
  EXPECT_FALSE(norv::parport::make_ppdev_backend(std::make_unique<MockPpdev>(state_)));
}

TEST_F(Ppdev, LptNumbersAndBasesComeFromTheNodesAndProc) {
  install();
  const auto ports = norv::parport::backend().ports();
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].number, 1);
  EXPECT_EQ(ports[0].base, 0x378);
  EXPECT_EQ(ports[1].number, 2);
  EXPECT_EQ(ports[1].base, 0x278);
}

TEST_F(Ppdev, AHandleClaimsItsPortExclusivelyInCompatibilityMode) {
  install();
  HANDLE port = CreateFileA("\\\\.\\LPT1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  EXPECT_EQ(take_log(), (Log{"open /dev/parport0", "PPEXCL", "PPCLAIM", "PPSETMODE", "PPSETTIME"}));
  // Register access goes through the handle's claim.
  _outp(0x378, 0x42);
  EXPECT_EQ(_inp(0x378), 0x42);
  _inp(0x379);
  _outp(0x37A, 0x2C);
  EXPECT_EQ(_inp(0x37A), 0xEC);
  EXPECT_EQ(_inp(0x77A), 0xFF);  // no extended control register in compatibility mode
  EXPECT_EQ(take_log(), (Log{"PPWDATA", "PPRDATA", "PPRSTATUS", "PPWCONTROL", "PPDATADIR", "PPRCONTROL"}));
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(port, "ABC", 3, &written, nullptr));
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(state_.written, (std::vector<std::uint8_t>{'A', 'B', 'C'}));
  take_log();
  CloseHandle(port);
  EXPECT_EQ(take_log(), (Log{"PPRELEASE", "close 10"}));
}

TEST_F(Ppdev, RegisterAccessWithoutAHandleClaimsThePortForThatAccess) {
  install();
  EXPECT_EQ(_inp(0x279), 0x78);
  EXPECT_EQ(take_log(),
            (Log{"open /dev/parport1", "PPEXCL", "PPCLAIM", "PPSETMODE", "PPRSTATUS", "PPRELEASE", "close 10"}));
  state_.ioctl_errors[PPCLAIM] = ENXIO;  // another program holds it: nothing read, nothing written
  EXPECT_EQ(_inp(0x278), 0xFF);
  _outp(0x278, 1);
  EXPECT_EQ(take_log(), (Log{"open /dev/parport1", "PPEXCL", "PPCLAIM", "close 11", "open /dev/parport1", "PPEXCL",
                             "PPCLAIM", "close 12"}));
}

TEST_F(Ppdev, NodesThatCannotBeClaimedGiveTheirWin32Errors) {
  struct Case {
    const char* what;
    int open_errno;
    unsigned long failing_ioctl;
    int ioctl_errno;
    DWORD error;
  };
  const Case cases[] = {
      {"node missing", ENOENT, 0, 0, ERROR_FILE_NOT_FOUND},
      {"no such device", ENODEV, 0, 0, ERROR_FILE_NOT_FOUND},
      {"forbidden", EACCES, 0, 0, ERROR_ACCESS_DENIED},
      {"busy at open", EBUSY, 0, 0, ERROR_ACCESS_DENIED},
      {"claimed by another device", 0, PPEXCL, EBUSY, ERROR_ACCESS_DENIED},
      {"claim refused", 0, PPCLAIM, ENXIO, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    state_.open_errors.clear();
    state_.ioctl_errors.clear();
    if (c.open_errno) state_.open_errors["/dev/parport0"] = c.open_errno;
    if (c.failing_ioctl) state_.ioctl_errors[c.failing_ioctl] = c.ioctl_errno;
    install();
    EXPECT_EQ(CreateFileA("LPT1", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE)
        << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_EQ(CreateFileA("LPT3", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Ppdev, TheCameraIsDetectedAndConfiguredThroughTheMock) {
  install();
  HANDLE port = CreateFileA("LPT1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  take_log();
  norv::test::PortDriver camera(0x378);
  EXPECT_FALSE(camera.detect());
  EXPECT_EQ(camera.power_up(norv::camera::ConfigurationImage::still), 0);
  EXPECT_TRUE(camera.detect());
  EXPECT_TRUE(camera.capture_field());
  const auto log = take_log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "PPCLAIM"), 0);  // all of it on the handle's claim
  CloseHandle(port);
}

}  // namespace
