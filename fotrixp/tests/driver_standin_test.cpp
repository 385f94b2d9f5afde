// The device on Windows NT over the camera's driver stand-in (ftxthp.so, registered as the
// driver service) and the simulated camera: the camera found by its LPT, snaps in every mode, and
// the grey preview, all through "\\.\FtxTHPn".
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>
#include <string>

#include "device_fixture.h"
#include "norv/parport_test.h"
#include "norv/test_support.h"
#include "transport/driver_transport.h"
#include "win/memory.h"
#include "win/registry.h"

namespace fotrixp::test {
namespace {

const bool g_virtual_clock = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

class DriverStandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual_clock);
    const std::string tool = (norv::test::bin_dir() / "regsvr32").string();
    const std::string module = (norv::test::bin_dir() / "ftxthp.so").string();
    ASSERT_EQ(norv::test::run_tool({tool, "/s", module}), 0);
  }
};

TEST_F(DriverStandInTest, RegisteringTheModuleNamesItAsTheDriverService) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\FtxTHP", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  char path[MAX_PATH] = {};
  DWORD size = sizeof path;
  EXPECT_EQ(RegQueryValueExA(key, "ImagePath", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_NE(std::string(path).find("ftxthp.so"), std::string::npos) << path;
}

TEST_F(DriverStandInTest, TheTransportFindsTheCameraByItsLpt) {
  const struct {
    std::string setting;
    WORD port;
    WORD found;
  } cases[] = {
      {"sim:camera=2", 0, 2},
      {"sim:camera=2", 1, 0},
      {"sim:camera=1", 1, 1},
      {"sim:camera=0", 0, 0},
  };
  for (const auto& c : cases) {
    norv::parport::choose_for_testing(c.setting);
    DeviceHolder device;
    DriverTransport transport(*device);
    EXPECT_EQ(transport.Open(c.port), c.found) << c.setting << " port " << c.port;
    if (c.found) {
      EXPECT_EQ(transport.last_open_error(), DriverTransport::kOpened);
      EXPECT_FALSE(norv::parport::simulated_port(c.found).powered) << "left off once found";
    }
  }
}

// A device on the simulator's camera through the driver, its sink signalling data.
struct NtSnap {
  DeviceHolder device;
  RecordingSink sink;
  HANDLE data = CreateEventA(nullptr, TRUE, FALSE, nullptr);

  explicit NtSnap(const std::string& setting) {
    norv::parport::choose_for_testing(setting);
    sink.on_event = [this](const Heard& h) {
      if (h.name == "DataAvailable") SetEvent(data);
    };
  }
  // The sink hears the device from here on (its event thread too): set what it does first.
  void advise() { device->AdviseDirect(&sink); }
  ~NtSnap() {
    device->Abort();
    device->AdviseDirect(nullptr);
    CloseHandle(data);
  }
};

TEST_F(DriverStandInTest, SnapsInEveryModeCompleteThroughTheDriver) {
  const struct {
    int mode;
    bool colour;
    int passes;
  } cases[] = {
      {kFotrixSnapMoving, true, 2}, {kFotrixSnapStill, true, 4}, {kFotrixSnapHQ, false, 2},
      {kFotrixSnapHQ, true, 4},     {kFotrixSnapHQ35ns, true, 8},
  };
  for (const auto& c : cases) {
    const std::string label = "mode " + std::to_string(c.mode) + " colour " + std::to_string(c.colour);
    NtSnap snap("sim:camera=2,scene=bars");
    snap.advise();
    ASSERT_EQ(snap.device->SetLptPort(0), S_OK) << label;
    // LPT1 was asked first and had no camera.
    EXPECT_TRUE(snap.sink.has("Error")) << label;
    snap.sink.clear();
    ASSERT_EQ(snap.device->SetSnapMode(c.mode), S_OK) << label;
    ASSERT_EQ(snap.device->SetColorSource(c.colour), S_OK) << label;
    ASSERT_EQ(snap.device->Snap(), S_OK) << label;
    ASSERT_EQ(WaitForSingleObject(snap.data, INFINITE), WAIT_OBJECT_0) << label;
    HGLOBAL block = nullptr;
    ASSERT_EQ(snap.device->GetRawData(&block), S_OK) << label;
    const auto* header = static_cast<const FotrixRawHeader*>(GlobalLock(block));
    EXPECT_EQ(header->passes, c.passes) << label;
    EXPECT_EQ(header->snap_mode, std::uint32_t(c.mode)) << label;
    if (c.mode == kFotrixSnapHQ) {
      // The white bar at the left of a line, black at its right.
      const BYTE* luma = reinterpret_cast<const BYTE*>(header + 1) + std::size_t(281) * 2 * kFotrixLineLength;
      if (c.colour) {
        EXPECT_GT(luma[50], 200) << label;
        EXPECT_LT(luma[850], 80) << label;
      }
    }
    GlobalUnlock(block);
    GlobalFree(block);
    EXPECT_FALSE(snap.sink.has("Error")) << label;
  }
}

TEST_F(DriverStandInTest, TheGreyPreviewShowsTheSceneThroughTheDriver) {
  NtSnap snap("sim:camera=1,scene=bars");
  HANDLE frames = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> count{0};
  std::vector<BYTE> middle_row;
  snap.sink.on_event = [&](const Heard& h) {
    if (h.name != "PreviewAvailable") return;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(HGLOBAL(h.first)));
    const BYTE* bits = reinterpret_cast<const BYTE*>(header) + header->biSize + 256 * sizeof(RGBQUAD);
    middle_row.assign(bits + 60 * 160, bits + 61 * 160);
    GlobalUnlock(HGLOBAL(h.first));
    if (++count == 2) SetEvent(frames);
    snap.device->ReleasePreviewFrame();
  };
  snap.advise();
  ASSERT_EQ(snap.device->SetLptPort(1), S_OK);
  ASSERT_EQ(snap.device->StartPreview(), S_OK);
  ASSERT_EQ(WaitForSingleObject(frames, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(snap.device->Abort(), S_OK);
  const auto [dark, light] = std::minmax_element(middle_row.begin() + 8, middle_row.end() - 8);
  EXPECT_GT(*light - *dark, 80) << "bars from light to dark";
  CloseHandle(frames);
}

// While the driver holds the port with the camera on, it polls the battery by itself: a low
// battery reaches the device's sinks through the event wait with no request asking.
TEST_F(DriverStandInTest, TheDriverPollsTheBatteryWhileTheCameraIsOn) {
  for (const bool low : {true, false}) {
    NtSnap snap(low ? "sim:camera=1,battery=low" : "sim:camera=1");
    HANDLE heard = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    snap.sink.on_event = [&](const Heard& h) {
      if (h.name == "BatteryLowChanged" && h.first) SetEvent(heard);
    };
    snap.advise();
    DriverTransport transport(*snap.device);
    ASSERT_EQ(transport.Open(1), 1);
    ASSERT_TRUE(transport.LockPort());
    ASSERT_TRUE(transport.SetPower(TRUE, 1));
    // A few polls' time on the virtual clock.
    EXPECT_EQ(WaitForSingleObject(heard, 10 * 2000), low ? WAIT_OBJECT_0 : DWORD(WAIT_TIMEOUT)) << low;
    transport.SetPower(FALSE, 1);
    transport.UnlockPort();
    CloseHandle(heard);
  }
}

}  // namespace
}  // namespace fotrixp::test
