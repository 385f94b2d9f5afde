// The printer ports as programs see them: LPT names through CreateFileA (missing, busy,
// exclusive between processes), printing through WriteFile with and without overlapped
// requests, the registers through _inp/_outp, and the BIOS data area's port table, over the
// back-ends that NORV_PARPORT chooses.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "norv/bios_data.h"
#include "norv/clock.h"
#include "norv/parport_test.h"
#include "norv/version_test.h"
#include "parport/parport_backend.h"
#include "parport/port_handle.h"
#include "win/conio.h"
#include "win/file.h"
#include "win/timing.h"
#include "win/wait.h"

namespace {

// Runs during static initialisation, so the setting is in the environment before main starts any
// test. The final 1 makes setenv replace a value inherited from the shell.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using norv::parport::choose_for_testing;
using norv::sysinfo::TestSystem;

// The chosen back-end and the reported Windows version outlive a single test, so each test that
// changes them uses this fixture. TearDown puts back the program's own version and the portless
// back-end, even after a failed assertion.
class Ports : public testing::Test {
 protected:
  void TearDown() override {
    norv::sysinfo::answer_own_version();
    choose_for_testing("none");
  }
};

// Opens with share mode 0. The caller owns the handle and must close it. `flags` takes
// FILE_FLAG_OVERLAPPED for the tests that write with a request record.
HANDLE open_port(const char* name, DWORD flags = 0) {
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr);
}

TEST(PortNames, StandForTheirLptNumber) {
  struct Case {
    const char* name;
    int number;
  };
  const Case cases[] = {{"LPT1", 1},      {"lpt2", 2},    {"LPT3:", 3},     {"\\\\.\\LPT1", 1}, {"\\\\.\\lpt11", 11},
                        {"LPT0", 0},      {"LPT", 0},     {"LPT01", 0},     {"LPT1.txt", 0},    {"C:\\LPT1", 0},
                        {"COM1", 0},      {"\\\\.\\", 0}, {"LPTX", 0},      {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(norv::parport::port_name_number(c.name), c.number) << c.name;
}

TEST(PortBackends, TableListsPpdevThenNoneThenTheSimulatorOnDemand) {
  auto backends = norv::parport::parport_backends();
  ASSERT_EQ(backends.size(), 3u);
  EXPECT_STREQ(backends[0].name, "ppdev");
  EXPECT_STREQ(backends[1].name, "none");
  EXPECT_STREQ(backends[2].name, "sim");
  EXPECT_FALSE(backends[0].demand_only);
  EXPECT_FALSE(backends[1].demand_only);
  EXPECT_TRUE(backends[2].demand_only);
}

TEST(PortBackends, AChoiceThatCannotStartStopsNamingIt) {
  // The threadsafe style starts the test program afresh for each death check instead of carrying
  // on from a bare fork, so the child doesn't inherit a half-copied threaded state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* setting;
    const char* message;
  };
  // The first case leaves out the port count, so its message also fixes the default of two ports.
  // Each message is matched as a regular expression found somewhere in the child's error output.
  const Case cases[] = {
      {"sim:camera=3", "camera=3 names a port beyond ports=2"},
      {"sim:colour=2", "\"colour=2\" names no option"},
      {"sim:scene=/no/such.ppm", "cannot open the scene file /no/such.ppm"},
      {"sim:repeat", "\"repeat\" is not KEY=VALUE"},
      {"parallel", "no printer port back-end \"parallel\""},
  };
  for (const Case& c : cases) EXPECT_DEATH(choose_for_testing(c.setting), c.message) << c.setting;
}

TEST_F(Ports, WithoutPortsEveryNameIsMissingAndEveryAddressReadsFF) {
  choose_for_testing("none");
  EXPECT_EQ(open_port("LPT1"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A word read joins two neighbouring byte registers, so two absent ones give FFFF. A write
  // returns the byte it was given: 0x1AB is cut to its low eight bits, 0xAB.
  EXPECT_EQ(_inp(0x378), 0xFF);
  EXPECT_EQ(_inpw(0x378), 0xFFFF);
  EXPECT_EQ(_outp(0x378, 0x1AB), 0xAB);
  norv::sysinfo::answer_version_as(TestSystem::windows_95);
  EXPECT_EQ(norv::bios::read_data_word(0x408), 0);
}

TEST_F(Ports, TheBiosTableHoldsTheBasesOnWindows95AndReadsMinusOneOnNt) {
  struct Case {
    const char* setting;
    int lpt1, lpt2, lpt3;
  };
  // The table words at 0x408, 0x40A and 0x40C hold the bases of LPT1 to LPT3, with 0 for a port
  // that isn't there. With five ports the word at 0x40E still reads 0, so ports past the third
  // don't show up here.
  const Case cases[] = {{"sim", 0x378, 0x278, 0},
                        {"sim:ports=1", 0x378, 0, 0},
                        {"sim:ports=3", 0x378, 0x278, 0x3BC},
                        {"sim:ports=5,camera=5", 0x378, 0x278, 0x3BC}};
  for (const Case& c : cases) {
    choose_for_testing(c.setting);
    norv::sysinfo::answer_version_as(TestSystem::windows_95);
    EXPECT_EQ(norv::bios::read_data_word(0x408), c.lpt1) << c.setting;
    EXPECT_EQ(norv::bios::read_data_word(0x40A), c.lpt2) << c.setting;
    EXPECT_EQ(norv::bios::read_data_word(0x40C), c.lpt3) << c.setting;
    EXPECT_EQ(norv::bios::read_data_word(0x40E), 0) << c.setting;
    // Only the reported version changes here, not the back-end, so the -1 comes from the system
    // being answered for and not from a lack of ports.
    norv::sysinfo::answer_own_version();
    EXPECT_EQ(norv::bios::read_data_word(0x408), -1) << c.setting;
  }
}

TEST_F(Ports, RegistersAnswerAtTheirPortsAndNowhereElse) {
  choose_for_testing("sim:ports=2,camera=0");
  _outp(0x378, 0x5A);
  _outp(0x278, 0xA5);
  EXPECT_EQ(_inp(0x378), 0x5A);
  EXPECT_EQ(_inp(0x278), 0xA5);
  // The low byte is the data register, 0x5A, and the high byte is the status register at 0x379,
  // 0x78.
  EXPECT_EQ(_inpw(0x378), 0x785A);  // nothing on the status lines: they float high
  EXPECT_EQ(_inp(0x37A) & 0x3F, 0x0C);
  EXPECT_EQ(_inp(0x77A), 0x15);  // the extended control register of an ECP port at reset
  // Addresses of no port: FF, and writes go nowhere.
  for (unsigned short address : {0x377, 0x37B, 0x3BC, 0x779, 0x800}) {
    // These sit just outside the register blocks, except 0x3BC, which is the third port's base and
    // is empty while there are two ports.
    _outp(address, 0);
    EXPECT_EQ(_inp(address), 0xFF) << address;
  }
  // The stray zeros written above must not have reached the first port's data register.
  EXPECT_EQ(_inp(0x378), 0x5A);
  // In byte mode a set control bit 5 turns the data lines round; nothing drives them then.
  _outp(0x77A, 0x35);
  // 0x2C is the reset value 0x0C with bit 5 (0x20) added. Clearing that bit again below brings
  // back 0x5A, so the data register keeps its byte while the lines are turned round.
  _outp(0x37A, 0x2C);
  EXPECT_EQ(_inp(0x378), 0xFF);
  _outp(0x37A, 0x0C);
  EXPECT_EQ(_inp(0x378), 0x5A);
}

TEST_F(Ports, AnLptHandleIsExclusiveAndMissingPortsAreNotFound) {
  choose_for_testing("sim");
  HANDLE first = open_port("LPT1");
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  // Asking to share doesn't help, because the port itself is held by the first handle. The other
  // spelling of the name shows that both lead to the same port.
  HANDLE again = CreateFileA("\\\\.\\LPT1", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(again, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE second = open_port("\\\\.\\LPT2");
  EXPECT_NE(second, INVALID_HANDLE_VALUE);
  // A missing port must be told apart from a busy one: not found here, access denied above.
  EXPECT_EQ(open_port("LPT3"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  DWORD count = 0;
  char byte;
  // The handle was opened with read access, so this failure is about the device and not about
  // rights.
  EXPECT_FALSE(ReadFile(first, &byte, 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
  CloseHandle(first);
  CloseHandle(second);
  // Opening works again only because `first` has been closed, which gives up its hold on the port.
  HANDLE reopened = open_port("lpt1:");
  EXPECT_NE(reopened, INVALID_HANDLE_VALUE);
  CloseHandle(reopened);
}

TEST_F(Ports, WritesGoToThePortAsPrinterBytes) {
  choose_for_testing("sim");
  HANDLE port = open_port("LPT2");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  DWORD count = 0;
  EXPECT_TRUE(WriteFile(port, "\x1B@\x0C", 3, &count, nullptr));
  EXPECT_EQ(count, 3u);
  // The argument is the LPT number, counted from 1, not an index.
  EXPECT_EQ(norv::parport::simulated_port(2).printed, 3u);
  EXPECT_EQ(_inp(0x278), 0x0C);  // the last byte stays on the data lines
  OVERLAPPED overlapped{};
  EXPECT_FALSE(WriteFile(port, "x", 1, &count, &overlapped));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);  // a handle opened for plain writes
  CloseHandle(port);
  HANDLE reader = CreateFileA("LPT2", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(WriteFile(reader, "x", 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);
}

TEST_F(Ports, AnOverlappedWriteCompletesThroughItsEvent) {
  choose_for_testing("sim");
  HANDLE port = open_port("\\\\.\\LPT1", FILE_FLAG_OVERLAPPED);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  OVERLAPPED overlapped{};
  // A manual-reset event stays signalled after the wait below, so the result can still be fetched
  // afterwards without waiting.
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD count = 0;
  const bool done = WriteFile(port, "PJL", 3, &count, &overlapped);
  // The write may finish at once or be left pending, and both are right. The last error is looked
  // at only when the call returned false.
  EXPECT_TRUE(done || GetLastError() == ERROR_IO_PENDING);
  EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 1000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetOverlappedResult(port, &overlapped, &count, FALSE));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(overlapped.Internal, ERROR_SUCCESS);
  EXPECT_EQ(norv::parport::simulated_port(1).printed, 3u);
  EXPECT_FALSE(WriteFile(port, "x", 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);  // an overlapped handle wants its record
  CloseHandle(overlapped.hEvent);
  CloseHandle(port);
}

// A port whose printer never takes a byte: writes wait until they are cancelled.
class StalledPrinter final : public norv::parport::ParportBackend {
 public:
  class Claim final : public norv::parport::PortClaim {
   public:
    // Polls `cancel` about every 10 ms and returns only once it is set. `written` is cleared
    // first, so the aborted write reports zero bytes.
    DWORD write_data(std::span<const BYTE>, DWORD& written, const std::atomic<bool>& cancel) override {
      written = 0;
      while (!cancel.load()) Sleep(10);
      return ERROR_OPERATION_ABORTED;
    }
  };
  const char* name() const override { return "stalled"; }
  std::span<const norv::parport::PortInfo> ports() const override { return ports_; }
  DWORD claim(const norv::parport::PortInfo&, std::unique_ptr<norv::parport::PortClaim>& claim) override {
    claim = std::make_unique<Claim>();
    return ERROR_SUCCESS;
  }
  BYTE read_register(const norv::parport::PortInfo&, unsigned) override { return 0; }
  void write_register(const norv::parport::PortInfo&, unsigned, BYTE) override {}

 private:
  // Held as a member because ports() hands out a span over it, which is valid only as long as the
  // back-end lives.
  norv::parport::PortInfo ports_[1] = {{1, 0x378}};
};

TEST_F(Ports, ClosingAPortEndsItsPendingWriteAsAborted) {
  norv::parport::install_for_testing(std::make_unique<StalledPrinter>());
  HANDLE port = open_port("LPT1", FILE_FLAG_OVERLAPPED);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD count = 0;
  EXPECT_FALSE(WriteFile(port, "abc", 3, &count, &overlapped));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  EXPECT_EQ(overlapped.Internal, STATUS_PENDING);
  EXPECT_FALSE(GetOverlappedResult(port, &overlapped, &count, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
  // Nothing has cancelled the write yet, so the event must stay unsignalled for the whole wait.
  EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 50), WAIT_TIMEOUT);
  CloseHandle(port);
  // The zero timeout is the point: the abort must be complete, with the event set and the record
  // filled in, by the time CloseHandle returns. After that the caller may let go of the record and
  // the event.
  EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_OBJECT_0);
  EXPECT_EQ(overlapped.Internal, ERROR_OPERATION_ABORTED);
  EXPECT_EQ(overlapped.InternalHigh, 0u);
  CloseHandle(overlapped.hEvent);
}

}  // namespace
