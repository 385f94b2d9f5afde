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
#include <string>
#include <vector>

#include "norv/camera_images.h"
#include "norv/parport_test.h"
#include "norv/ppdev_mock.h"
#include "parport/parport_backend.h"
#include "parport_driver.h"
#include "win/conio.h"
#include "win/file.h"

namespace {

// Runs the port layer's Win32 calls against a mock ppdev device and checks both the results and
// the exact sequence of calls that reached the descriptor. Each test adjusts `state_`, installs it
// as the back-end, then opens ports or touches registers. The mock appends to a log that
// `take_log` hands over and empties, so an expectation covers only what came since the last take.
// The clock variable is set during static initialisation, before main runs a test.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

class Ppdev : public testing::Test {
 protected:
  // The chosen back-end outlasts a single test and works on this fixture's `state_`, so it is
  // swapped out before `state_` is destroyed.
  void TearDown() override { norv::parport::choose_for_testing("none"); }

  void install() { ASSERT_TRUE(norv::test_internals::install_ppdev_mock(state_)); }
  std::vector<std::string> take_log() { return std::exchange(state_.log, {}); }

  norv::test_internals::PpdevMock state_;
};

using Log = std::vector<std::string>;

TEST_F(Ppdev, WithoutNodesThereIsNoBackend) {
  state_.nodes.clear();
  // Called directly, since `install` would assert success.
  EXPECT_FALSE(norv::test_internals::install_ppdev_mock(state_));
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
  // One write takes two ioctls, as bit 5 (0x20), the data direction, travels by PPDATADIR. 0x2C
  // then reads back as 0xC0 | 0x20 | 0x0C.
  _outp(0x37A, 0x2C);
  EXPECT_EQ(_inp(0x37A), 0xEC);
  EXPECT_EQ(_inp(0x77A), 0xFF);  // no extended control register in compatibility mode
  // The read of 0x77A leaves no entry: its 0xFF is given without an ioctl.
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
  // 0x279 is base 0x278 plus 1, the second port's status register. Unlike a handle's claim, this
  // one sets no timeout and is released once the read is done.
  EXPECT_EQ(take_log(),
            (Log{"open /dev/parport1", "PPEXCL", "PPCLAIM", "PPSETMODE", "PPRSTATUS", "PPRELEASE", "close 10"}));
  state_.ioctl_errors[PPCLAIM] = ENXIO;  // another program holds it: nothing read, nothing written
  EXPECT_EQ(_inp(0x278), 0xFF);
  _outp(0x278, 1);
  // Both accesses start again from the open, so a refused claim is not remembered. With no claim
  // gained there is no PPRELEASE, only the close.
  EXPECT_EQ(take_log(), (Log{"open /dev/parport1", "PPEXCL", "PPCLAIM", "close 11", "open /dev/parport1", "PPEXCL",
                             "PPCLAIM", "close 12"}));
}

TEST_F(Ppdev, NodesThatCannotBeClaimedGiveTheirWin32Errors) {
  // A zero errno or ioctl leaves that stage working, so each case fails at just one point.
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
  // The last case's refused claim is still set, yet the error is "not found", because the lookup
  // of number 3 fails first.
  EXPECT_EQ(CreateFileA("LPT3", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Ppdev, TheCameraIsDetectedAndConfiguredThroughTheMock) {
  install();
  HANDLE port = CreateFileA("LPT1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  // Drops the open's own PPCLAIM, so the count below sees only later ones.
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
