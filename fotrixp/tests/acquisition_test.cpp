// Snaps from the simulated camera through the direct port transport (the system answering as
// Windows 95, on the virtual clock): the passes of each mode, the fields a colour snap reads twice,
// the lines the frame difference separates, lost and missing fields, and what the client is asked
// when the camera keeps failing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "acquire/acquisition.h"
#include "acquire/negative_colour.h"
#include "device_fixture.h"
#include "null_transport.h"
#include "frame/raw_frame.h"
#include "norv/desktop_test.h"
#include "norv/parport_test.h"
#include "norv/ppdev_mock.h"
#include "norv/test_support.h"
#include "transport/port_transport.h"
#include "win95_fixture.h"
#include "win/memory.h"

namespace fotrixp::test {
namespace {

using AcquisitionTest = Windows95Test;
// What runs on the device's worker while its client calls in (also under ThreadSanitizer).
using AcquisitionThreads = Windows95Test;

// A store acquired straight through a port transport on LPT1, with the device for its sinks.
struct DirectSnap {
  DeviceHolder device;
  RecordingSink sink;
  std::unique_ptr<PortTransport> transport;
  std::unique_ptr<FotrixRawFrame> store;
  int result = -1;

  DirectSnap(const std::string& setting, int mode, bool colour, bool negative = false) {
    // An empty setting keeps the back-end the test installed.
    if (!setting.empty()) norv::parport::choose_for_testing(setting);
    device->AdviseDirect(&sink);
    transport = std::make_unique<PortTransport>(*device);
    store = FotrixRawFrame::Create(mode);
    if (transport->Open(1) != 1 || !transport->LockPort() || !transport->SetPower(TRUE, 1)) return;
    store->BeginAcquisition(mode == kFotrixSnapHQ35ns, colour, negative);
    result = AcquireRawFrame(*device, *store, *transport);
    transport->UnlockPort();
  }
  ~DirectSnap() { device->AdviseDirect(nullptr); }

  short progress_total() {
    for (const Heard& h : sink.heard())
      if (h.name == "ProgressChanged") return short(h.second & 0xFFFF);
    return -1;
  }
  std::size_t count(const std::string& name, LONG_PTR first = -1) {
    std::size_t n = 0;
    for (const Heard& h : sink.heard()) n += h.name == name && (first < 0 || h.first == first);
    return n;
  }
};

// The mean of the samples of one phase (0: U, 1: V) of a stored chroma line over [from, to).
double mean_component(const BYTE* chroma, int phase, int from, int to) {
  double sum = 0;
  int n = 0;
  for (int i = from; i < to; ++i) {
    if ((i & 1) != phase) continue;
    sum += std::int8_t(chroma[i]);
    ++n;
  }
  return sum / n;
}

double mean_luma(const BYTE* luma, int from, int to) {
  double sum = 0;
  for (int i = from; i < to; ++i) sum += luma[i];
  return sum / (to - from);
}

TEST_F(AcquisitionTest, EachModeReadsItsPasses) {
  const struct {
    int mode;
    bool colour;
    int passes;  // the passes field: the next pass the acquisition would have read
    short total;
    int fields;  // fields the camera captured at least
  } cases[] = {
      {kFotrixSnapMoving, true, 2, 560, 1},   {kFotrixSnapStill, false, 2, 560, 1},
      {kFotrixSnapStill, true, 4, 560, 3},    {kFotrixSnapHQ, false, 2, 1120, 2},
      {kFotrixSnapHQ, true, 4, 1120, 4},      {kFotrixSnapHQ35ns, true, 8, 2240, 8},
  };
  for (const auto& c : cases) {
    const std::string label = "mode " + std::to_string(c.mode) + " colour " + std::to_string(c.colour);
    DirectSnap snap("sim:scene=bars", c.mode, c.colour);
    ASSERT_EQ(snap.result, kAcquired) << label;
    EXPECT_TRUE(snap.store->complete) << label;
    EXPECT_EQ(snap.store->passes, c.passes) << label;
    EXPECT_EQ(snap.progress_total(), c.total) << label;
    EXPECT_GE(norv::parport::simulated_port(1).captures, c.fields) << label;
    // One FieldSnapped a pass, and the camera left off.
    const int passes_read = c.mode >= kFotrixSnapHQ ? c.passes : c.passes / 2;
    EXPECT_EQ(snap.count("FieldSnapped"), std::size_t(passes_read)) << label;
    EXPECT_FALSE(norv::parport::simulated_port(1).powered) << label;
  }
}

// A colour snap through the ppdev back-end: the camera on /dev/parport0 behind a mock descriptor
// served by the simulator, every register access an ioctl within the port's one claim.
TEST_F(AcquisitionTest, ASnapRunsThroughThePpdevBackEnd) {
  norv::test_internals::PpdevMock mock;
  mock.logging = false;
  ASSERT_TRUE(norv::test_internals::install_ppdev_mock(mock, "scene=bars"));
  {
    DirectSnap snap("", kFotrixSnapStill, true);
    ASSERT_EQ(snap.result, kAcquired);
    EXPECT_TRUE(snap.store->complete);
    EXPECT_EQ(snap.store->passes, 4);
    // The bars' white on the left, their black on the right.
    EXPECT_GT(mean_luma(snap.store->plane_a(140), 40, 100), 200);
    EXPECT_LT(mean_luma(snap.store->plane_a(140), 820, 880), 80);
  }
  EXPECT_EQ(mock.counts["open /dev/parport0"], mock.counts["PPCLAIM"]);
  EXPECT_EQ(mock.counts["PPCLAIM"], mock.counts["PPRELEASE"]);
  // Two fields of 280 lines of 1135 samples at least, each sample two status reads.
  EXPECT_GT(mock.counts["PPRSTATUS"], 2L * 280 * 1135 * 2);
  norv::parport::choose_for_testing("none");
}

TEST_F(AcquisitionTest, TheFrameDifferenceSeparatesLumaAndChroma) {
  DirectSnap snap("sim:scene=bars", kFotrixSnapHQ, true);
  ASSERT_EQ(snap.result, kAcquired);
  ASSERT_EQ(snap.store->passes, 4);
  // Eight bars of 112 samples: white, yellow, cyan, green, magenta, red, blue, black.
  for (int line : {101, 280, 281, 450}) {
    const BYTE* luma = snap.store->plane_a(line);
    const BYTE* chroma = snap.store->plane_b(line);
    EXPECT_NEAR(mean_luma(luma, 20, 90), 221, 6) << line;
    EXPECT_NEAR(mean_luma(luma, 810, 880), 64, 6) << line;
    // No colour in the white and black bars.
    EXPECT_NEAR(mean_component(chroma, 0, 20, 90), 0, 3) << line;
    EXPECT_NEAR(mean_component(chroma, 1, 810, 880), 0, 3) << line;
    // Red: U below 0 and V above; blue the other way round.
    const double red_u = mean_component(chroma, 0, 580, 650), red_v = mean_component(chroma, 1, 580, 650);
    const double blue_u = mean_component(chroma, 0, 700, 760), blue_v = mean_component(chroma, 1, 700, 760);
    EXPECT_LT(red_u, -8) << line;
    EXPECT_GT(red_v, 8) << line;
    EXPECT_GT(blue_u, 8) << line;
    EXPECT_LT(blue_v, -8) << line;
  }
}

TEST_F(AcquisitionTest, OneAndTwoPassSnapsAreDecodedFromTheirCompositeLines) {
  const struct {
    int mode;
    bool colour;
  } cases[] = {{kFotrixSnapMoving, true}, {kFotrixSnapStill, false}, {kFotrixSnapHQ, false}};
  for (const auto& c : cases) {
    DirectSnap snap("sim:scene=bars", c.mode, c.colour);
    ASSERT_EQ(snap.result, kAcquired) << c.mode;
    ASSERT_EQ(snap.store->passes, 2) << c.mode;
    for (int line : {101, 200}) {
      const BYTE* luma = snap.store->plane_a(line);
      const BYTE* chroma = snap.store->plane_b(line);
      EXPECT_NEAR(mean_luma(luma, 20, 90), 221, 8) << c.mode << " " << line;
      EXPECT_NEAR(mean_luma(luma, 810, 880), 64, 8) << c.mode << " " << line;
      if (!c.colour) {
        EXPECT_EQ(mean_component(chroma, 0, 580, 650), 0) << c.mode;
        continue;
      }
      EXPECT_LT(mean_component(chroma, 0, 580, 650), -8) << line;
      EXPECT_GT(mean_component(chroma, 1, 580, 650), 8) << line;
      EXPECT_GT(mean_component(chroma, 0, 700, 760), 8) << line;
      EXPECT_LT(mean_component(chroma, 1, 700, 760), -8) << line;
    }
  }
}

TEST_F(AcquisitionTest, MissingAndLostFields) {
  const struct {
    std::string setting;
    int mode;
    bool colour;
    int result;
    int passes;
  } cases[] = {
      // No video: the first field never starts.
      {"sim:signal=0", kFotrixSnapHQ, true, kAcquireNoField, 0},
      // The fourth field of an HQ colour snap is lost: its lines come from their neighbours.
      {"sim:lose_field=5", kFotrixSnapHQ, true, kAcquired, 3},
      // The second field of a colour still is lost half-way: the frame starts over.
      {"sim:lose_field=3", kFotrixSnapStill, true, kAcquired, 4},
      // The fields come in the other order: the acquisition waits for the right ones.
      {"sim:parity=wrong", kFotrixSnapHQ, true, kAcquired, 4},
  };
  for (const auto& c : cases) {
    DirectSnap snap(c.setting, c.mode, c.colour);
    EXPECT_EQ(snap.result, c.result) << c.setting;
    EXPECT_EQ(snap.store->passes, c.passes) << c.setting;
    EXPECT_EQ(snap.store->complete.load(), c.result == kAcquired) << c.setting;
  }
}

TEST_F(AcquisitionTest, LinesOfAMissingLastFieldAreInterpolated) {
  DirectSnap snap("sim:lose_field=5,scene=bars", kFotrixSnapHQ, true);
  ASSERT_EQ(snap.result, kAcquired);
  ASSERT_EQ(snap.store->passes, 3);
  // The even entries are rebuilt from the odd ones around them: the same bars.
  for (int line : {100, 278, 558}) {
    const BYTE* luma = snap.store->plane_a(line);
    EXPECT_NEAR(mean_luma(luma, 20, 90), 221, 6) << line;
    EXPECT_NEAR(mean_luma(luma, 810, 880), 64, 6) << line;
    EXPECT_LT(mean_component(snap.store->plane_b(line), 0, 580, 650), -8) << line;
  }
}

// A transport whose camera starts every field with a status that a camera never reports for a
// field it can use.
class RestlessCamera final : public NullTransport {
 public:
  void ReadData(BYTE* dest, WORD count) override {
    if (dest) std::fill(dest, dest + count, BYTE(64));
  }
  int GetBytesRemaining() override { return 0x51000; }
  BOOL WaitForField() override {
    ++fields;
    return TRUE;
  }
  WORD GetFieldStatus() override { return 0x20; }

  int fields = 0;
};

TEST_F(AcquisitionTest, TheClientIsAskedWhenFieldsKeepFailing) {
  const struct {
    HRESULT answer;
    int result;
    bool camera_source_after;
    int fields;
  } cases[] = {
      {2, kAcquireStopped, true, 9},
      // Left to the device: the camera's status is ignored from then on, and its next field,
      // which holds no lines, is no field at all.
      {S_OK, kAcquireNoField, false, 10},
      {E_NOTIMPL, kAcquireNoField, false, 10},
  };
  for (const auto& c : cases) {
    DeviceHolder device;
    RecordingSink sink;
    sink.query_answer = c.answer;
    device->AdviseDirect(&sink);
    RestlessCamera camera;
    auto store = FotrixRawFrame::Create(kFotrixSnapStill);
    store->BeginAcquisition(true, false, false);
    EXPECT_EQ(AcquireRawFrame(*device, *store, camera), c.result) << c.answer;
    EXPECT_EQ(store->camera_source, c.camera_source_after) << c.answer;
    // Asked once, after the ninth field start, with the attempts still below nine.
    std::vector<LONG_PTR> asked;
    for (const Heard& h : sink.heard())
      if (h.name == "QueryNotify") asked.push_back(h.first);
    EXPECT_EQ(asked, std::vector<LONG_PTR>{TRUE}) << c.answer;
    EXPECT_EQ(camera.fields, c.fields) << c.answer;
    device->AdviseDirect(nullptr);
  }
}

// A device on LPT1 of the simulator whose sink signals when data are there or a field came.
struct DeviceSnap {
  DeviceHolder device;
  RecordingSink sink;
  HANDLE data = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE field = CreateEventA(nullptr, TRUE, FALSE, nullptr);

  DeviceSnap(int mode, bool colour) {
    norv::parport::choose_for_testing("sim:scene=bars");
    sink.on_event = [this](const Heard& h) {
      if (h.name == "DataAvailable") SetEvent(data);
      if (h.name == "FieldSnapped") SetEvent(field);
    };
    EXPECT_EQ(device->SetLptPort(1), S_OK);
    device->AdviseDirect(&sink);
    EXPECT_EQ(device->SetSnapMode(mode), S_OK);
    EXPECT_EQ(device->SetColorSource(colour), S_OK);
  }
  ~DeviceSnap() {
    // The worker may still hold the sink for a moment after its last event: once the device is
    // idle, it has let go.
    device->Abort();
    device->AdviseDirect(nullptr);
    CloseHandle(data);
    CloseHandle(field);
  }
};

TEST_F(AcquisitionThreads, ASnapThroughTheDeviceLeavesARawFrame) {
  DeviceSnap snap(kFotrixSnapHQ, true);
  ASSERT_EQ(snap.device->Snap(), S_OK);
  ASSERT_EQ(WaitForSingleObject(snap.data, INFINITE), WAIT_OBJECT_0);
  BOOL can = FALSE;
  EXPECT_EQ(snap.device->CanProcess(&can), S_OK);
  EXPECT_TRUE(can);
  HGLOBAL block = nullptr;
  ASSERT_EQ(snap.device->GetRawData(&block), S_OK);
  const auto* header = static_cast<const FotrixRawHeader*>(GlobalLock(block));
  EXPECT_EQ(header->line_count, 560);
  EXPECT_EQ(header->passes, 4);
  EXPECT_EQ(header->snap_mode, std::uint32_t(kFotrixSnapHQ));
  EXPECT_GT(header->level_high, header->level_low);
  GlobalUnlock(block);
  GlobalFree(block);
  EXPECT_FALSE(snap.sink.has("Error"));
}

TEST_F(AcquisitionThreads, AnAbortStopsTheSnapBetweenLines) {
  DeviceSnap snap(kFotrixSnapHQ35ns, true);
  ASSERT_EQ(snap.device->Snap(), S_OK);
  ASSERT_EQ(WaitForSingleObject(snap.field, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(snap.device->Abort(), S_OK);
  BOOL can = TRUE;
  EXPECT_EQ(snap.device->CanProcess(&can), S_OK);
  EXPECT_FALSE(can);
  std::size_t lines = 0;
  for (const Heard& h : snap.sink.heard()) lines += h.name == "ProgressChanged" && h.first == 0;
  EXPECT_LT(lines, 2240u) << "fewer lines than a whole snap";
  EXPECT_FALSE(norv::parport::simulated_port(1).powered);
}

TEST_F(AcquisitionTest, AColourNegativeLosesItsMaskAndSpansTheLevels) {
  auto store = FotrixRawFrame::Create(kFotrixSnapStill);
  NegativeColour negative;
  // Two levels under the film's mask, which tints every level alike: (U, V) = (20, -10).
  for (int line = 0; line < store->line_count(); ++line) {
    const BYTE level = line < 140 ? 100 : 150;
    for (int i = 0; i < kFotrixLineLength; ++i) {
      store->plane_a(line)[i] = level;
      store->plane_b(line)[i] = BYTE(std::int8_t((i & 1) ? -10 : 20));
    }
    negative.add_line({store->plane_a(line), kFotrixLineLength}, {store->plane_b(line), kFotrixLineLength});
  }
  int lines = 0;
  negative.correct(*store, 100, 150, [&] { ++lines; });
  EXPECT_EQ(lines, 280);
  EXPECT_EQ(store->plane_a(0)[10], 64);
  EXPECT_EQ(store->plane_a(279)[10], 224);
  for (int line : {0, 279})
    for (int i : {10, 11}) EXPECT_EQ(store->plane_b(line)[i], 0) << line << " " << i;

  // A film that spans more than half the range keeps its levels.
  store->plane_a(5)[3] = 30;
  negative.correct(*store, 20, 200, nullptr);
  EXPECT_EQ(store->plane_a(5)[3], 30);
}

TEST_F(AcquisitionTest, ANegativeInColourCountsItsCorrectionInTheProgress) {
  DirectSnap snap("sim:scene=bars", kFotrixSnapHQ, true, true);
  ASSERT_EQ(snap.result, kAcquired);
  EXPECT_EQ(snap.progress_total(), 3 * 560);
  EXPECT_EQ(snap.count("ProgressChanged", 1), 560u);
}

TEST_F(AcquisitionTest, ControlAndShiftKeepThePortDataInSnapPsr) {
  const auto folder = std::filesystem::temp_directory_path() / ("fotrixp-dump-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  norv::desktop::key_down(VK_CONTROL);
  norv::desktop::key_down(VK_SHIFT);
  {
    DirectSnap snap("sim:scene=bars", kFotrixSnapHQ, false);
    ASSERT_EQ(snap.result, kAcquired);
    std::ifstream dump("snap.psr", std::ios::binary);
    ASSERT_TRUE(dump);
    std::vector<char> bytes((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
    // Two passes, each a whole field.
    ASSERT_EQ(bytes.size(), 2u * 331786u);
    for (std::size_t record = 0; record < 2; ++record) {
      const char* at = bytes.data() + record * 331786;
      EXPECT_EQ(std::string(at, 4), "SNAP");
      std::uint32_t remaining = 0;
      std::memcpy(&remaining, at + 6, 4);
      EXPECT_EQ(remaining, 0x51000u);
    }
    // And as an outside reader of the layout sees it.
    std::string checked;
    norv::test::run_tool({"/usr/bin/python3", (norv::test::source_dir() / "tools/ftxsnap/tests/check_raw.py").string(),
                          "psr", (folder / "snap.psr").string(), "2"},
                         &checked);
    EXPECT_EQ(checked, "ok\n");
  }
  {
    // A failed snap leaves no dump.
    std::filesystem::remove("snap.psr");
    DirectSnap snap("sim:signal=0", kFotrixSnapHQ, false);
    EXPECT_EQ(snap.result, kAcquireNoField);
    EXPECT_FALSE(std::filesystem::exists("snap.psr"));
  }
  norv::desktop::key_up(VK_SHIFT);
  norv::desktop::key_up(VK_CONTROL);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace fotrixp::test
