// The device over the direct port transport (the system answering as Windows 95) and the
// simulated camera: finding the camera by LPT number or base address, and port locking.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "norv/parport_test.h"
#include "norv/version_test.h"
#include "transport/port_transport.h"
#include "win/file.h"
#include "win/registry.h"

namespace fotrixp::test {
namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

constexpr char kAcquireKey[] = "Software\\Norv\\FotrixVideoSnapshot\\AcquireOptions";

class PortTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual);
    norv::sysinfo::answer_version_as(norv::sysinfo::TestSystem::windows_95);
  }
  void TearDown() override {
    norv::sysinfo::answer_own_version();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAcquireKey);
  }
};

std::vector<std::string> power_and_errors(RecordingSink& sink) {
  std::vector<std::string> out;
  for (const Heard& h : sink.heard()) {
    if (h.name == "PowerChanged") out.push_back(h.first ? "PowerChanged(1)" : "PowerChanged(0)");
    if (h.name == "Error") {
      char text[64];
      std::snprintf(text, sizeof text, "Error(0x%08lX, %ld)", static_cast<unsigned long>(DWORD(h.first)),
                    long(h.second));
      out.push_back(text);
    }
  }
  return out;
}

TEST_F(PortTransportTest, TheCameraIsFoundByLptNumberOrByAnEnumeratedBase) {
  const std::string kFound = "PowerChanged(1)";
  const std::string kOff = "PowerChanged(0)";
  const std::string kNoCamera = "Error(0xE80A0002, 200)";
  const struct {
    std::string setting;
    short port;
    HRESULT result;
    WORD found;  // what the transport's Open answers
    std::vector<std::string> events;
  } cases[] = {
      {"sim:camera=2", 0, S_OK, 2, {kOff, kFound, kOff}},  // LPT1 tried first: no camera there
      {"sim:camera=1", 0, S_OK, 1, {kFound, kOff}},
      {"sim:camera=1", 1, S_OK, 1, {kFound, kOff}},
      {"sim:camera=2", 1, FTX_E_NOTRANSPORT, 0, {kOff, kNoCamera}},
      {"sim:camera=1", 0x378, S_OK, 0x378, {kFound, kOff}},
      {"sim:camera=2", 0x278, S_OK, 0x278, {kFound, kOff}},
      {"sim:camera=1", 0x3BC, FTX_E_NOTRANSPORT, 0, {kNoCamera}},  // no such port
      {"sim:camera=1", 3, FTX_E_NOTRANSPORT, 0, {kNoCamera}},      // two ports only
      {"sim:ports=5,camera=4", 4, FTX_E_NOTRANSPORT, 0, {kNoCamera}},  // past the BIOS table
      {"sim:camera=0", 0, FTX_E_NOTRANSPORT, 0, {kOff, kOff, kNoCamera}},
      {"sim:fail_config=8", 1, FTX_E_NOTRANSPORT, 0, {kOff, kNoCamera}},
      {"none", 0, FTX_E_NOTRANSPORT, 0, {"Error(0xE80A0006, 200)"}},
  };
  for (const auto& c : cases) {
    const std::string label = c.setting + " port " + std::to_string(c.port);
    norv::parport::choose_for_testing(c.setting);
    DeviceHolder device;
    ASSERT_TRUE(device);
    RecordingSink sink;
    ASSERT_EQ(device->AdviseDirect(&sink), S_OK);
    EXPECT_EQ(device->SetLptPort(c.port), c.result) << label;
    short port = -1;
    device->GetLptPort(&port);
    // The device keeps the port asked for: 0 stays 0 wherever the camera was found.
    EXPECT_EQ(port, c.result == S_OK ? c.port : 0) << label;
    EXPECT_EQ(power_and_errors(sink), c.events) << label;
    sink.clear();
    norv::parport::choose_for_testing(c.setting);  // a fresh camera: it counts its attempts
    PortTransport transport(*device);
    EXPECT_EQ(transport.Open(WORD(c.port)), c.found) << label;
    EXPECT_EQ(power_and_errors(sink), c.events) << label;
    if (c.setting != "none") {
      // Found or not, the camera is left off.
      const int camera = c.setting.find("camera=2") != std::string::npos ? 2 : 1;
      EXPECT_FALSE(norv::parport::simulated_port(camera).powered) << label;
    }
    device->AdviseDirect(nullptr);
  }
}

TEST_F(PortTransportTest, TheFirstLockOfAnLptSendsTheOnLockPortBytesAndHoldsThePort) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAcquireKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), ERROR_SUCCESS);
  const BYTE bytes[] = {0x1B, 'W', '1'};
  ASSERT_EQ(RegSetValueExA(key, "OnLockPort", 0, REG_BINARY, bytes, sizeof bytes), ERROR_SUCCESS);
  RegCloseKey(key);

  for (short port : {short(1), short(0x378)}) {
    norv::parport::choose_for_testing("sim:camera=1");
    DeviceHolder device;
    ASSERT_TRUE(device);
    ASSERT_EQ(device->LoadAcquireOptions(), S_OK);
    PortTransport transport(*device);
    ASSERT_EQ(transport.Open(WORD(port)), WORD(port));
    // A base address is driven without an LPT device: nothing is printed, nothing held.
    const std::uint64_t printed = port == 1 ? sizeof bytes : 0;
    EXPECT_EQ(norv::parport::simulated_port(1).printed, printed) << port;

    // Every first lock sends the bytes: a printer between the computer and the camera is told
    // to pass the lines through.
    ASSERT_TRUE(transport.LockPort());
    EXPECT_EQ(norv::parport::simulated_port(1).printed, 2 * printed) << port;
    HANDLE other = CreateFileA("LPT1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == 1) {
      EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "the port is the transport's while locked";
    } else {
      EXPECT_NE(other, INVALID_HANDLE_VALUE);
      CloseHandle(other);
    }
    // Nested locks: the port stays held until the last unlock, and the bytes go only once.
    EXPECT_TRUE(transport.LockPort());
    transport.UnlockPort();
    transport.UnlockPort();
    other = CreateFileA("LPT1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(other, INVALID_HANDLE_VALUE) << port;
    CloseHandle(other);
    EXPECT_EQ(norv::parport::simulated_port(1).printed, 2 * printed) << port;
    EXPECT_EQ(transport.GetPortCount(), 2);
  }
}

}  // namespace
}  // namespace fotrixp::test
