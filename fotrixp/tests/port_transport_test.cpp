// The device over the direct port transport (the system answering as Windows 95) and the
// simulated camera: finding the camera by LPT number or base address, and port locking.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "norv/parport_test.h"
#include "transport/port_transport.h"
#include "win95_fixture.h"
#include "win/file.h"
#include "win/memory.h"
#include "win/timing.h"
#include "win/registry.h"

namespace fotrixp::test {
namespace {

constexpr char kAcquireKey[] = "Software\\Norv\\FotrixVideoSnapshot\\AcquireOptions";

class PortTransportTest : public Windows95Test {
 protected:
  void TearDown() override {
    Windows95Test::TearDown();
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
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAcquireKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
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

// A device on LPT1 of the simulator running the grey preview; the sink releases each frame unless
// told not to.
struct PreviewRun {
  DeviceHolder device;
  RecordingSink sink;
  std::atomic<int> frames{0};
  std::atomic<bool> release{true};
  HANDLE enough = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  int wanted = 2;
  std::vector<BYTE> last_frame;
  std::vector<RGBQUAD> last_palette;

  explicit PreviewRun(const std::string& setting) {
    norv::parport::choose_for_testing(setting);
    sink.on_event = [this](const Heard& h) {
      if (h.name != "PreviewAvailable") return;
      const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(HGLOBAL(h.first)));
      const auto* palette = reinterpret_cast<const RGBQUAD*>(header + 1);
      last_palette.assign(palette, palette + 256);
      const auto* bits = reinterpret_cast<const BYTE*>(palette + 256);
      last_frame.assign(bits, bits + 160 * 120);
      GlobalUnlock(HGLOBAL(h.first));
      if (++frames >= wanted) SetEvent(enough);
      if (release.load()) device->ReleasePreviewFrame();
    };
  }
  ~PreviewRun() {
    device->Abort();
    device->AdviseDirect(nullptr);
    CloseHandle(enough);
  }
  HRESULT start() {
    if (HRESULT hr = device->SetLptPort(1); FAILED(hr)) return hr;
    device->AdviseDirect(&sink);
    return device->StartPreview();
  }
  std::size_t count(const std::string& name, LONG_PTR first) {
    std::size_t n = 0;
    for (const Heard& h : sink.heard()) n += h.name == name && h.first == first;
    return n;
  }
};

TEST_F(PortTransportTest, TheGreyPreviewShowsTheSceneFrameAfterFrame) {
  PreviewRun run("sim:scene=bars");
  ASSERT_EQ(run.start(), S_OK);
  ASSERT_EQ(WaitForSingleObject(run.enough, INFINITE), WAIT_OBJECT_0);
  ASSERT_EQ(run.device->Abort(), S_OK);
  // Black at 64 and white at 224 on the palette.
  EXPECT_EQ(run.last_palette[64].rgbGreen, 0);
  EXPECT_EQ(run.last_palette[224].rgbGreen, 255);
  // Vertical bars: each row holds light and dark, and every row is alike.
  const BYTE* middle = run.last_frame.data() + 60 * 160;
  const auto [dark, light] = std::minmax_element(middle + 8, middle + 152);
  EXPECT_GT(*light - *dark, 80);
  int differing = 0;
  for (int x = 8; x < 152; ++x) differing += std::abs(int(run.last_frame[20 * 160 + x]) - int(middle[x])) > 12;
  EXPECT_LT(differing, 8);
  EXPECT_EQ(run.count("VideoAvailChanged", FALSE), 0u);
  EXPECT_EQ(run.count("VideoHotChanged", TRUE), 0u);
}

TEST_F(PortTransportTest, AnOverExposedPictureIsReportedHot) {
  PreviewRun run("sim:hot=1,scene=ramp");
  ASSERT_EQ(run.start(), S_OK);
  ASSERT_EQ(WaitForSingleObject(run.enough, INFINITE), WAIT_OBJECT_0);
  ASSERT_EQ(run.device->Abort(), S_OK);
  EXPECT_EQ(run.count("VideoHotChanged", TRUE), 1u);
  EXPECT_EQ(run.last_palette[255].rgbRed, 255);
  EXPECT_EQ(run.last_palette[255].rgbGreen, 0);
}

TEST_F(PortTransportTest, NoVideoIsReportedOnceUntilThePreviewIsStopped) {
  PreviewRun run("sim:signal=0");
  std::atomic<int> lost{0};
  HANDLE reported = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  run.sink.on_event = [&](const Heard& h) {
    if (h.name == "VideoAvailChanged" && !h.first && ++lost == 1) SetEvent(reported);
  };
  ASSERT_EQ(run.start(), S_OK);
  ASSERT_EQ(WaitForSingleObject(reported, INFINITE), WAIT_OBJECT_0);
  // Let it keep trying for a while of virtual time.
  Sleep(2000);
  ASSERT_EQ(run.device->Abort(), S_OK);
  EXPECT_EQ(lost.load(), 1);
  EXPECT_EQ(run.count("PreviewAvailable", 0) + run.frames.load(), 0u);
  CloseHandle(reported);
}

TEST_F(PortTransportTest, AFrameNeverReleasedEndsThePreviewAfter15Seconds) {
  PreviewRun run("sim:");
  run.release.store(false);
  run.wanted = 1;
  HANDLE failed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> at{0};
  auto previous = run.sink.on_event;
  std::atomic<DWORD> frame_at{0};
  run.sink.on_event = [&](const Heard& h) {
    if (h.name == "PreviewAvailable") frame_at.store(GetTickCount());
    if (h.name == "Error") {
      at.store(GetTickCount());
      SetEvent(failed);
    }
    previous(h);
  };
  ASSERT_EQ(run.start(), S_OK);
  ASSERT_EQ(WaitForSingleObject(failed, INFINITE), WAIT_OBJECT_0);
  EXPECT_GE(at.load() - frame_at.load(), 15000u);
  EXPECT_EQ(run.count("Error", LONG_PTR(FTX_E_PREVIEWFAILED)), 1u);
  for (const Heard& h : run.sink.heard()) {
    if (h.name == "Error") {
      EXPECT_EQ(h.second, 200);
    }
  }
  // The preview has ended by itself: another can start.
  pump_until([&] { return run.device->StartPreview() != FTX_E_BUSY; });
  EXPECT_EQ(run.frames.load(), 1);
  CloseHandle(failed);
}

}  // namespace
}  // namespace fotrixp::test
