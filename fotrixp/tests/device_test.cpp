// The capture device object over a stand-in camera: creation by platform, its interfaces, the
// setters' rules, snaps and previews on the worker with events on the client's thread, Abort,
// and the buffers and raw frames that cross its interfaces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "device_fixture.h"
#include "frame/raw_frame_io.h"
#include "norv/file_fault_test.h"
#include "norv/test_support.h"
#include "norv/version_test.h"
#include "win/file.h"
#include "win/memory.h"
#include "win/sysinfo.h"

namespace fotrixp::test {
namespace {

using norv::sysinfo::TestSystem;

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// Puts the process-wide state these tests share (the camera script, the service table, the version
// answer and the file faults) into a known condition around each test. A DeviceHolder in a test
// body lets go of its device when the body returns, which is before TearDown takes the stub
// services away.
class FotrixDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, so nothing runs on the real clock when the
    // environment variable could not be set.
    ASSERT_TRUE(g_virtual);
    // The script outlives single tests, so answers and recorded calls left by the previous one
    // have to go before a device is made.
    script().reset();
    install_stub_services();
  }
  void TearDown() override {
    set_device_services_for_testing(nullptr);
    norv::sysinfo::answer_own_version();
    norv::files::clear_file_faults();
  }
};

// A 24-bit DIB block of the given header values with `extra` bytes past its pixels.
HGLOBAL make_dib(LONG width, LONG height, WORD bits, DWORD size_image, SIZE_T block_bytes) {
  // The block's size is independent of the header values, so a caller can build a header that
  // claims more than the block holds. Zero filling leaves the fields not set below, such as
  // biClrUsed, at 0. The caller frees the block.
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, block_bytes);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = bits;
  header->biCompression = BI_RGB;
  header->biSizeImage = size_image;
  GlobalUnlock(dib);
  return dib;
}

// Bytes in a 24-bit DIB row, rounded up to a multiple of four. For width 17: 17 * 24 + 31 = 439,
// 439 / 32 = 13, times 4 is 52, one more than the 51 bytes of pixels.
DWORD stride24(LONG width) { return DWORD((width * 24 + 31) / 32 * 4); }

// Declared ahead because the ProcessInto test needs a snapped frame, while the definition stands
// with the raw frame tests further down.
void snap_raw_frame(FotrixDevice& device, int mode);

// The last row does not hook the version, so its system value is not used; it is there to fill the
// field.
TEST_F(FotrixDeviceTest, IsMadeOnlyOnWindows95OrNt) {
  const struct {
    const char* name;
    bool hooked;
    TestSystem system;
    HRESULT expected;
  } cases[] = {
      {"Win32s (platform 0)", true, TestSystem::win32s, E_FAIL},
      {"Windows 95 (platform 1)", true, TestSystem::windows_95, S_OK},
      {"Windows 98 (platform 1)", true, TestSystem::windows_98, S_OK},
      {"the layer's own NT (platform 2)", false, TestSystem::windows_95, S_OK},
  };
  for (const auto& c : cases) {
    // Both branches set the answer explicitly, because the version hook stays in place from one
    // row to the next and the last row has to undo it.
    if (c.hooked) norv::sysinfo::answer_version_as(c.system);
    else norv::sysinfo::answer_own_version();
    DeviceHolder device;
    EXPECT_EQ(device.result(), c.expected) << c.name;
    // On a failed creation the holder deletes the object and stays empty, so its truth value has
    // to agree with the result code.
    EXPECT_EQ(bool(device), c.expected == S_OK) << c.name;
    if (device) {
      EXPECT_EQ(device->Platform(), c.hooked ? DWORD(VER_PLATFORM_WIN32_WINDOWS) : DWORD(VER_PLATFORM_WIN32_NT));
    }
  }
}

// The device derives from several interfaces, so each expected pointer is formed by a cast to that
// base. Two identifiers may share one interface: both acquire identifiers give the same pointer,
// and so do both preview ones.
TEST_F(FotrixDeviceTest, AnswersEachInterfaceByItsIdentifiers) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  IUnknown* unknown = static_cast<IFotrixAcquire*>(&*device);
  const struct {
    const IID* iid;
    void* expected;
  } cases[] = {
      {&IID_IFotrixAcquire, static_cast<IFotrixAcquire*>(&*device)},
      {&IID_IFotrixAcquire2, static_cast<IFotrixAcquire*>(&*device)},
      {&IID_IFotrixPort, static_cast<IFotrixPort*>(&*device)},
      {&IID_IFotrixProcess, static_cast<IFotrixProcess*>(&*device)},
      {&IID_IFotrixPreview, static_cast<IFotrixPreview*>(&*device)},
      {&IID_IFotrixPreview2, static_cast<IFotrixPreview*>(&*device)},
      {&IID_IFotrixNotify, nullptr},
      {&IID_IClassFactory, nullptr},
  };
  for (const auto& c : cases) {
    // Starts as a non-null value, so that a refused identifier passes only if QueryInterface
    // itself writes null.
    void* answer = reinterpret_cast<void*>(1);
    const HRESULT hr = unknown->QueryInterface(*c.iid, &answer);
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(hr, c.expected ? S_OK : E_NOINTERFACE);
    // A successful query added a reference; without this release the device would outlive its
    // holder.
    if (answer) static_cast<IUnknown*>(answer)->Release();
  }
}

// Mode 3 and the camera source depend on each other from both sides: choosing the mode switches
// the source on, and switching the source off changes the mode. The crop limits follow whichever
// mode results.
TEST_F(FotrixDeviceTest, SnapModeAndCameraSourceKeepEachOtherValid) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  int mode = -1;
  BOOL camera = TRUE;
  ASSERT_EQ(device->SetCameraSource(FALSE), S_OK);
  ASSERT_EQ(device->SetSnapMode(3), S_OK);
  device->GetCameraSource(&camera);
  EXPECT_TRUE(camera) << "mode 3 needs the camera source";
  short width = 0, height = 0;
  device->GetMaxCrop(&width, &height);
  // The limit is exclusive, as the crop test further down shows: in mode 3 a crop of 912 columns
  // is accepted and one of 913 refused.
  EXPECT_EQ(width, 913);
  EXPECT_EQ(height, 278);

  ASSERT_EQ(device->SetCameraSource(FALSE), S_OK);
  device->GetSnapMode(&mode);
  EXPECT_EQ(mode, 2) << "without the camera source mode 3 falls back to 2";
  device->GetMaxCrop(&width, &height);
  EXPECT_EQ(width, 898);

  // Only the four modes there are.
  for (int bad : {-1, 4, 0x10000}) {
    // 0x10000 has zeros in its low 16 bits, so a check made on a value cut to a short would take
    // it for mode 0.
    EXPECT_EQ(device->SetSnapMode(bad), E_INVALIDARG) << bad;
    device->GetSnapMode(&mode);
    EXPECT_EQ(mode, 2) << bad;
  }
}

// Switching either setting on switches the other off. Both need a transport, and a change that
// cannot lock the port leaves the stored value as it was.
TEST_F(FotrixDeviceTest, SVideoAndTerminationExcludeEachOther) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  EXPECT_EQ(device->SetSVideo(TRUE), FTX_E_NOTREADY) << "no transport yet";
  ASSERT_EQ(device->SetLptPort(1), S_OK);
  BOOL terminated = TRUE, svideo = FALSE;
  device->GetTerminated(&terminated);
  ASSERT_TRUE(terminated) << "terminated by default";

  ASSERT_EQ(device->SetSVideo(TRUE), S_OK);
  device->GetTerminated(&terminated);
  device->GetSVideo(&svideo);
  EXPECT_FALSE(terminated);
  EXPECT_TRUE(svideo);

  // Drops what SetLptPort and SetSVideo recorded, so the list compared below holds the calls of
  // SetTerminated alone.
  script().take_calls();
  ASSERT_EQ(device->SetTerminated(TRUE), S_OK);
  device->GetTerminated(&terminated);
  device->GetSVideo(&svideo);
  EXPECT_TRUE(terminated);
  EXPECT_FALSE(svideo);
  // The line is switched between locking and unlocking the port; the order of the three calls is
  // part of what is checked.
  EXPECT_EQ(script().take_calls(), (std::vector<std::string>{"LockPort", "Terminate", "UnlockPort"}));

  script().lock_port = false;
  EXPECT_EQ(device->SetTerminated(FALSE), FTX_E_NOTREADY);
  device->GetTerminated(&terminated);
  EXPECT_TRUE(terminated);
}

// Each refused row breaks one rule and keeps the rest consistent. The 32-bit row has a matching 64
// bytes a row, the row with the wrong biSizeImage counts 51 unpadded bytes instead of 52, and the
// short block lacks one row of the 100 its header claims. The last two rows are the smallest and
// the largest sizes accepted.
TEST_F(FotrixDeviceTest, SnapIntoTakesOnly24BitDibsOfAllowedSizes) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  ASSERT_EQ(device->SetLptPort(1), S_OK);
  const struct {
    const char* name;
    LONG width, height;
    WORD bits;
    DWORD size_image;
    SIZE_T block;
    HRESULT expected;
  } cases[] = {
      {"15 pixels wide", 15, 16, 24, 16 * stride24(15), 40 + 16 * stride24(15), E_INVALIDARG},
      {"1501 pixels wide", 1501, 16, 24, 16 * stride24(1501), 40 + 16 * stride24(1501), E_INVALIDARG},
      {"1126 lines", 16, 1126, 24, 1126 * stride24(16), 40 + 1126 * stride24(16), E_INVALIDARG},
      {"32 bits", 16, 16, 32, 16 * 64, 40 + 16 * 64, E_INVALIDARG},
      {"wrong biSizeImage", 17, 16, 24, 16 * 51, 40 + 16 * stride24(17), E_INVALIDARG},
      {"block shorter than its pixels", 100, 100, 24, 100 * stride24(100), 40 + 99 * stride24(100), E_INVALIDARG},
      {"16 x 16", 16, 16, 24, 16 * stride24(16), 40 + 16 * stride24(16), S_OK},
      {"1500 x 1125", 1500, 1125, 24, 1125 * stride24(1500), 40 + 1125 * stride24(1500), S_OK},
  };
  for (const auto& c : cases) {
    HGLOBAL dib = make_dib(c.width, c.height, c.bits, c.size_image, c.block);
    EXPECT_EQ(device->SnapInto(dib), c.expected) << c.name;
    if (c.expected == S_OK) {
      short width = 0, height = 0, bits = 0;
      // An accepted DIB also sets the final size, so it needs no SetFinalSize call beforehand.
      device->GetFinalSize(&width, &height, &bits);
      EXPECT_EQ(width, c.width) << c.name;
      EXPECT_EQ(height, c.height) << c.name;
      EXPECT_EQ(bits, 24);
      // The worker may still be writing into the block. Abort leaves it idle, then the device lets
      // go of the buffer, and after that the block can be freed.
      EXPECT_EQ(device->Abort(), S_OK);
      device->SetImageBuffer(nullptr);
    }
    // Accepted or refused, the block still belongs to the caller.
    GlobalFree(dib);
  }
}

TEST_F(FotrixDeviceTest, ColourValuesTakeMinus50To50) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  using Set = HRESULT (FotrixDevice::*)(int);
  using Get = HRESULT (FotrixDevice::*)(int*);
  const struct {
    const char* name;
    Set set;
    Get get;
  } values[] = {
      {"Tint", &FotrixDevice::SetTint, &FotrixDevice::GetTint},
      {"Red", &FotrixDevice::SetRed, &FotrixDevice::GetRed},
      {"Green", &FotrixDevice::SetGreen, &FotrixDevice::GetGreen},
      {"Blue", &FotrixDevice::SetBlue, &FotrixDevice::GetBlue},
      {"Saturation", &FotrixDevice::SetSaturation, &FotrixDevice::GetSaturation},
      {"Brightness", &FotrixDevice::SetBrightness, &FotrixDevice::GetBrightness},
      {"Contrast", &FotrixDevice::SetContrast, &FotrixDevice::GetContrast},
      {"Gamma", &FotrixDevice::SetGamma, &FotrixDevice::GetGamma},
      {"Sharpness", &FotrixDevice::SetSharpness, &FotrixDevice::GetSharpness},
  };
  // The order of the rows matters, since each one starts from the value the row before left. After
  // 50 is stored, both 51 and -51 are refused and the getter has to go on giving 50.
  const struct {
    int value;
    HRESULT expected;
    int stored;  // what the getter gives afterwards (the previous value on a refusal)
  } cases[] = {{-50, S_OK, -50}, {50, S_OK, 50}, {51, E_INVALIDARG, 50}, {-51, E_INVALIDARG, 50}, {0, S_OK, 0}};
  for (const auto& v : values) {
    for (const auto& c : cases) {
      EXPECT_EQ(((*device).*v.set)(c.value), c.expected) << v.name << " " << c.value;
      // 99 lies outside the permitted range, so a getter that returns S_OK without writing its
      // result is noticed.
      int got = 99;
      EXPECT_EQ(((*device).*v.get)(&got), S_OK);
      EXPECT_EQ(got, c.stored) << v.name << " " << c.value;
    }
    EXPECT_EQ(((*device).*v.get)(nullptr), E_INVALIDARG) << v.name;
  }
}

// Left plus right has to stay below the mode's width, and top plus bottom below its height. In
// mode 0 the width is 898: 400 + 497 = 897 passes and 449 + 449 = 898 fails. In mode 1 the height
// is 278, so 139 + 139 fails although each half alone would fit. Negative margins are refused.
TEST_F(FotrixDeviceTest, CropsMustLeaveSomePictureInTheirMode) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  const struct {
    int mode;
    short left, top, right, bottom;
    HRESULT expected;
  } cases[] = {
      {0, 897, 0, 0, 0, S_OK},          {0, 898, 0, 0, 0, E_INVALIDARG},   {0, 449, 0, 449, 0, E_INVALIDARG},
      {0, 400, 0, 497, 0, S_OK},        {3, 912, 0, 0, 0, S_OK},           {3, 0, 0, 913, 0, E_INVALIDARG},
      {1, 0, 277, 0, 0, S_OK},          {1, 0, 139, 0, 139, E_INVALIDARG}, {1, -1, 0, 0, 0, E_INVALIDARG},
      {2, 0, 0, 0, -2, E_INVALIDARG},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(device->SetSnapMode(c.mode), S_OK);
    // Clears the crop left by the previous row, so each row is judged on its own values.
    ASSERT_EQ(device->SetCrop(0, 0, 0, 0), S_OK);
    EXPECT_EQ(device->SetCrop(c.left, c.top, c.right, c.bottom), c.expected)
        << c.mode << ": " << c.left << "," << c.top << "," << c.right << "," << c.bottom;
  }
  // Mode 3 allows the widest crop; leaving it narrows the crop to what the new mode allows.
  ASSERT_EQ(device->SetSnapMode(3), S_OK);
  // 900 + 12 = 912, the most mode 3 permits and more than mode 0 can keep.
  ASSERT_EQ(device->SetCrop(900, 0, 12, 0), S_OK);
  ASSERT_EQ(device->SetSnapMode(0), S_OK);
  short left = 0, top = 0, right = 0, bottom = 0;
  device->GetCrop(&left, &top, &right, &bottom);
  // Mode 0 permits 897 columns in all. The left margin is cut from 900 to 897 and uses up the
  // whole allowance, so the right margin falls from 12 to 0.
  EXPECT_EQ(left, 897);
  EXPECT_EQ(right, 0);
}

TEST_F(FotrixDeviceTest, UnknownProcessFiltersProcessAsStandard) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  for (const auto& [filter, used] : {std::pair{2, 2}, {1, 1}, {3, 0}, {-1, 0}, {0x10001, 0}}) {
    // The setter accepts any number; the fallback to 0 shows in the filter that is used. 0x10001
    // has 1 in its low 16 bits, so a value cut to a short would wrongly select filter 1.
    ASSERT_EQ(device->SetProcessFilter(filter), S_OK);
    EXPECT_EQ(device->ProcessFilter(), used) << filter;
  }
}

TEST_F(FotrixDeviceTest, TheBuffersHaveTheirFixedShapes) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  // The image buffer takes its shape from the final size, so this comes first. Width 17 makes the
  // row padding visible: 52 bytes a row instead of 51.
  ASSERT_EQ(device->SetFinalSize(17, 20, 24), S_OK);
  const struct {
    const char* name;
    HRESULT (FotrixDevice::*alloc)(HGLOBAL*);
    SIZE_T bytes;
    LONG width, height;
    WORD bits;
    DWORD size_image, colours;
  } cases[] = {
      {"grey preview", &FotrixDevice::AllocGreyPreviewBuffer, 20264, 160, 120, 8, 19200, 256},
      {"colour preview", &FotrixDevice::AllocColorPreviewBuffer, 81040, 300, 90, 24, 81000, 0},
      {"image", &FotrixDevice::AllocImageBuffer, 40 + 20 * 52, 17, 20, 24, 20 * 52, 0},
  };
  for (const auto& c : cases) {
    HGLOBAL dib = nullptr;
    ASSERT_EQ(((*device).*c.alloc)(&dib), S_OK) << c.name;
    // The sizes are exact. Grey is 40 for the header, 256 * 4 for the palette and 160 * 120 for
    // the pixels, 20264 in all. Colour is 40 + 300 * 3 * 90 = 81040 and has no palette.
    EXPECT_EQ(GlobalSize(dib), c.bytes) << c.name;
    auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, c.width) << c.name;
    EXPECT_EQ(h->biHeight, c.height) << c.name;
    EXPECT_EQ(h->biPlanes, 1);
    EXPECT_EQ(h->biBitCount, c.bits) << c.name;
    EXPECT_EQ(h->biSizeImage, c.size_image) << c.name;
    EXPECT_EQ(h->biClrUsed, c.colours) << c.name;
    GlobalUnlock(dib);
    GlobalFree(dib);
    EXPECT_EQ(((*device).*c.alloc)(nullptr), E_INVALIDARG) << c.name;
  }
  EXPECT_EQ(device->SetFinalSize(15, 20, 24), E_INVALIDARG);
  EXPECT_EQ(device->SetFinalSize(16, 1126, 24), E_INVALIDARG);
  EXPECT_EQ(device->SetFinalSize(16, 16, 32), E_INVALIDARG);
  // The preview buffer must hold a whole preview frame.
  HGLOBAL small = make_dib(160, 120, 8, 19200, 40 + 1024 + 100);
  // Gives the header the palette count of a real grey preview, so what is wrong with the block is
  // its length: 1164 bytes where 20264 are needed.
  static_cast<BITMAPINFOHEADER*>(GlobalLock(small))->biClrUsed = 256;
  GlobalUnlock(small);
  EXPECT_EQ(device->SetPreviewBuffer(small), E_INVALIDARG);
  GlobalFree(small);
}

// The sink is called on the client's thread, so the test has to dispatch messages for the worker's
// events to arrive. The stub processing fills each row with its line number, which lets both the
// order of the lines and their place in the DIB be read back.
TEST_F(FotrixDeviceTest, ASnapReachesTheClientOnItsThreadAndIsProcessedIntoTheDib) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  RecordingSink sink;
  ASSERT_EQ(device->Advise(&sink), S_OK);
  ASSERT_EQ(device->SetLptPort(1), S_OK);
  script().take_calls();
  const LONG width = 20, height = 16;
  HGLOBAL dib = make_dib(width, height, 24, height * stride24(width), 40 + height * stride24(width));
  ASSERT_EQ(device->SnapInto(dib), S_OK);
  pump_until([&] { return sink.has("PictureAvailable"); });

  // With 16 lines this makes 19 events. The lines begin at index 2, which the checks below rely
  // on.
  std::vector<std::string> expected{"ReadyToSnap", "DataAvailable"};
  for (int line = 0; line < height; ++line) expected.push_back("LineProcessed");
  expected.push_back("PictureAvailable");
  EXPECT_EQ(sink.names(), expected);
  const auto heard = sink.heard();
  for (const Heard& h : heard) EXPECT_EQ(h.thread, GetCurrentThreadId()) << h.name << " on the client's thread";
  EXPECT_EQ(heard.back().first, LONG_PTR(dib));

  // Line i (top first) sits in row height-1-i and says i.
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  // A 24-bit DIB without a palette has its pixels directly behind the header.
  const BYTE* bits = reinterpret_cast<const BYTE*>(header + 1);
  for (int line = 0; line < height; ++line) {
    EXPECT_EQ(heard[std::size_t(2 + line)].first, line);
    const BYTE* row = bits + std::size_t(height - 1 - line) * stride24(width);
    EXPECT_EQ(heard[std::size_t(2 + line)].second, LONG_PTR(row));
    EXPECT_EQ(row[0], line);
    // Checks the last pixel byte as well as the first, so a row that was filled in part fails.
    EXPECT_EQ(row[width * 3 - 1], line);
  }
  GlobalUnlock(dib);
  EXPECT_EQ(script().take_calls(), (std::vector<std::string>{"LockPort", "PowerOn 1", "Terminate", "UnlockPort"}));
  BOOL can = FALSE;
  device->CanProcess(&can);
  EXPECT_TRUE(can);
  ASSERT_EQ(device->Advise(nullptr), S_OK);
  // The sink lives on the stack and its Release deletes nothing, so a reference the device kept
  // would become a dangling pointer.
  EXPECT_EQ(sink.references(), 0);
  device->SetImageBuffer(nullptr);
  GlobalFree(dib);
}

TEST_F(FotrixDeviceTest, SnapAndWaitReturnsWithThePictureDoneAndProcessRunsAgain) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  ASSERT_EQ(device->SetLptPort(1), S_OK);
  EXPECT_EQ(device->Process(), E_FAIL) << "nothing snapped yet";
  const LONG width = 16, height = 20;
  HGLOBAL dib = make_dib(width, height, 24, height * stride24(width), 40 + height * stride24(width));
  // No sink is attached and no messages are dispatched here; the picture has to be complete when
  // the call returns.
  ASSERT_EQ(device->SnapAndWait(dib), S_OK);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  BYTE* bits = reinterpret_cast<BYTE*>(header + 1);
  EXPECT_EQ(bits[0], height - 1) << "the bottom row is the last line";
  EXPECT_EQ(bits[std::size_t(height - 1) * stride24(width)], 0) << "the top row is line 0";
  // Overwrites the first picture, so the values found after Process can come only from the second
  // run.
  std::memset(bits, 0xEE, std::size_t(height) * stride24(width));
  GlobalUnlock(dib);

  // The same raw frame processed again, into the same buffer.
  RecordingSink sink;
  // Attached after the snap, so the PictureAvailable awaited below belongs to Process.
  device->Advise(&sink);
  ASSERT_EQ(device->Process(), S_OK);
  pump_until([&] { return sink.has("PictureAvailable"); });
  header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  EXPECT_EQ(reinterpret_cast<BYTE*>(header + 1)[0], height - 1);
  GlobalUnlock(dib);

  // One line on its own, within the final height only.
  std::vector<BYTE> row(width * 3);
  EXPECT_EQ(device->ProcessLine(5, row.data()), S_OK);
  EXPECT_EQ(row[0], 5);
  EXPECT_EQ(device->ProcessLine(height, row.data()), E_INVALIDARG);
  EXPECT_EQ(device->ProcessLine(-1, row.data()), E_INVALIDARG);
  EXPECT_EQ(device->ProcessLine(0, nullptr), E_INVALIDARG);

  // The current image buffer is let go before it is freed.
  EXPECT_EQ(device->FreeImageBuffer(dib), S_OK);
  // Process still answers S_OK without a buffer, because the failure turns up later on the worker
  // and reaches the client as an Error event.
  EXPECT_EQ(device->Process(), S_OK);
  pump_until([&] { return sink.has("Error"); });
  EXPECT_EQ(sink.heard().back().first, FTX_E_INVALIDBUFFER) << "nothing to process into";
  // The sink was declared after the device and is destroyed before it, so the device has to let go
  // of it first.
  device->Advise(nullptr);
}

TEST_F(FotrixDeviceTest, ProcessingIntoACallersDibStopsAtAnAbortWithItsOwnCode) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  snap_raw_frame(*device, 1);
  ASSERT_EQ(device->SetFinalSize(16, 20, 24), S_OK);
  std::vector<BYTE> bits(20 * stride24(16));
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biBitCount = 24;
  // Each row differs from the final size, set to 16 x 20 at 24 bits, in one value.
  for (const auto& [width, height, bit_count] : {std::tuple{17, 20, 24}, {16, 21, 24}, {16, 20, 32}}) {
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = WORD(bit_count);
    EXPECT_EQ(device->ProcessInto(&header, bits.data()), E_INVALIDARG) << width << "x" << height << "x" << bit_count;
  }
  EXPECT_EQ(device->ProcessInto(nullptr, bits.data()), E_INVALIDARG);

  header.biWidth = 16;
  header.biHeight = 20;
  header.biBitCount = 24;
  RecordingSink direct;
  direct.on_event = [&](const Heard& h) {
    if (h.name == "LineProcessed" && h.first == 3) device->RequestAbort();
  };
  device->AdviseDirect(&direct);
  EXPECT_EQ(device->ProcessInto(&header, bits.data()), FTX_S_ABORTED);
  EXPECT_EQ(direct.names(), std::vector<std::string>(4, "LineProcessed")) << "lines 0 to 3, then the abort";
  EXPECT_FALSE(device->AbortRequested()) << "the abort is answered";
  EXPECT_EQ(bits[std::size_t(20 - 1 - 4) * stride24(16)], 4) << "the line under way is finished";
  direct.clear();
  direct.on_event = nullptr;
  EXPECT_EQ(device->ProcessInto(&header, bits.data()), S_OK);
  EXPECT_EQ(direct.count(), 20u);
  device->AdviseDirect(nullptr);
}

// A port that could not be locked is neither powered nor unlocked, while one that was locked is
// unlocked again after the power-up fails.
TEST_F(FotrixDeviceTest, SnapFailuresAreReturnedAndReported) {
  const struct {
    const char* name;
    bool lock, power;
    HRESULT expected;
    std::vector<std::string> calls;
  } cases[] = {
      {"the port cannot be locked", false, true, FTX_E_NOTREADY, {"LockPort"}},
      {"the camera does not power up", true, false, FTX_E_NOTREADY, {"LockPort", "PowerOn 1", "UnlockPort"}},
  };
  for (const auto& c : cases) {
    DeviceHolder device;
    ASSERT_TRUE(device);
    RecordingSink direct;
    device->AdviseDirect(&direct);
    EXPECT_EQ(device->Snap(), FTX_E_NOTREADY) << "no transport";
    ASSERT_EQ(device->SetLptPort(1), S_OK);
    // The faults are set after SetLptPort, so it is the snap that meets them.
    script().lock_port = c.lock;
    script().power_on = c.power;
    script().take_calls();
    EXPECT_EQ(device->Snap(), c.expected) << c.name;
    EXPECT_EQ(script().take_calls(), c.calls) << c.name;
    const auto heard = direct.heard();
    // The sink was attached for both Snap calls, so a single Error means that just one of the two
    // was reported as an event.
    ASSERT_EQ(heard.size(), 1u) << c.name;
    EXPECT_EQ(heard[0].name, "Error");
    EXPECT_EQ(heard[0].first, c.expected);
    EXPECT_EQ(heard[0].second, kFotrixErrorFromDevice);
    device->AdviseDirect(nullptr);
    // SetUp runs once for the whole test, so the next row's SetLptPort needs the camera put in
    // order here.
    script().reset();
  }
}

TEST_F(FotrixDeviceTest, AFieldThatNeverComesTurnsTheVideoOff) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  RecordingSink sink;
  device->Advise(&sink);
  ASSERT_EQ(device->SetLptPort(1), S_OK);
  // The stub acquisition returns this result before it fills any line or marks the store complete.
  script().acquire_result = 1;
  ASSERT_EQ(device->Snap(), S_OK);
  pump_until([&] { return sink.has("VideoAvailChanged"); });
  ASSERT_EQ(device->Abort(), S_OK);
  // Abort leaves the worker idle and this delivers what it had already posted. Only then does the
  // absence of DataAvailable prove anything.
  pump_waiting();
  EXPECT_FALSE(sink.has("DataAvailable"));
  device->Advise(nullptr);
}

// A direct sink is called on the worker's own thread. An Abort that waited for the worker there
// would be waiting for the thread it runs on, so it has to refuse.
TEST_F(FotrixDeviceTest, AbortFromTheWorkerThreadIsRefused) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  RecordingSink direct;
  // Written by the worker and read by the test, hence atomic. The starting values, S_OK and thread
  // 0, differ from those a correct run leaves in them.
  std::atomic<HRESULT> abort_result{S_OK};
  std::atomic<DWORD> event_thread{0};
  HANDLE heard = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  direct.on_event = [&](const Heard& h) {
    if (h.name != "DataAvailable") return;
    event_thread = h.thread;
    abort_result = device->Abort();
    SetEvent(heard);
  };
  device->AdviseDirect(&direct);
  ASSERT_EQ(device->SetLptPort(1), S_OK);
  ASSERT_EQ(device->Snap(), S_OK);
  ASSERT_EQ(WaitForSingleObject(heard, 20000), WAIT_OBJECT_0);
  EXPECT_NE(event_thread.load(), GetCurrentThreadId());
  EXPECT_EQ(abort_result.load(), FTX_E_WRONGTHREAD);
  // The worker may still be on its way out of the sink: from here it is idle.
  EXPECT_EQ(device->Abort(), S_OK);
  device->AdviseDirect(nullptr);
  CloseHandle(heard);
}

TEST_F(FotrixDeviceTest, APreviewHandsItsPortToASnapAndAbortEndsAnything) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  EXPECT_EQ(device->StartPreview(), FTX_E_NOTREADY);
  ASSERT_EQ(device->SetLptPort(1), S_OK);
  script().take_calls();
  ASSERT_EQ(device->StartPreview(), S_OK);
  // StartPreview returns before the worker has got this far. Waiting until RunPreview is entered
  // makes sure the calls below meet a running preview.
  ASSERT_EQ(WaitForSingleObject(script().preview_running, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(device->StartPreview(), FTX_E_BUSY);
  EXPECT_EQ(device->Snap(), FTX_E_SNAPPING);
  EXPECT_EQ(device->ReleasePreviewFrame(), S_OK);

  // The preview job holds the worker until the preview stops: a snap into a new buffer cannot
  // set it meanwhile.
  ASSERT_EQ(device->SnapInto(nullptr), FTX_E_BUSY);
  ASSERT_EQ(device->Abort(), S_OK);
  // Besides the order of the shutdown, the list shows that the refused calls left the transport
  // alone: FrameDone, from ReleasePreviewFrame, is all that stands between RunPreview and
  // StopPreview. Taking the list also empties it for the snap below.
  EXPECT_EQ(script().take_calls(),
            (std::vector<std::string>{"LockPort", "PowerOn 1", "Terminate", "RunPreview", "FrameDone", "StopPreview",
                                      "PowerOff 1", "ResetStatusHold", "UnlockPort"}));

  // An acquisition that runs until it is told to stop ends at Abort.
  script().acquire_until_abort = true;
  ASSERT_EQ(device->Snap(), S_OK);
  // Abort and the setter have to meet a snap that is already inside the acquisition, which now
  // loops until an abort is requested.
  ASSERT_EQ(WaitForSingleObject(script().acquisition_started, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(device->SetNegative(TRUE), FTX_E_BUSY) << "setters wait 1 s for the worker";
  EXPECT_EQ(device->Abort(), S_OK);
  // The same setter now succeeds, which shows that Abort returned with the worker free.
  EXPECT_EQ(device->SetNegative(TRUE), S_OK);
  const auto calls = script().take_calls();
  // The aborted snap switches the camera off once and gives up the port as its last act.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "PowerOff 1"), 1);
  EXPECT_EQ(calls.back(), "UnlockPort");
}

TEST_F(FotrixDeviceTest, APortWithoutACameraKeepsTheOldPort) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  RecordingSink direct;
  device->AdviseDirect(&direct);
  ASSERT_EQ(device->SetLptPort(2), S_OK);
  script().found_on = 0;
  EXPECT_EQ(device->SetLptPort(3), FTX_E_NOTRANSPORT);
  short port = 0;
  device->GetLptPort(&port);
  // The stub's Open answered 1 for the first call too, so the 2 is the port that was asked for and
  // not the transport's answer.
  EXPECT_EQ(port, 2);
  EXPECT_TRUE(direct.heard().empty()) << "a port without a camera is only returned";

  // Being unable to make a transport at all gives the same code as finding no camera, but this
  // failure is also sent to the sink.
  script().transport_made = false;
  EXPECT_EQ(device->SetLptPort(1), FTX_E_NOTRANSPORT);
  const auto heard = direct.heard();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].first, FTX_E_NOTRANSPORT);
  int count = -1;
  EXPECT_EQ(device->GetPortCount(&count), FTX_E_NOTRANSPORT);
  script().transport_made = true;
  // Works again without another SetLptPort, as soon as a transport can be made.
  EXPECT_EQ(device->GetPortCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  device->AdviseDirect(nullptr);
}

// ---- Raw frames in blocks and files -------------------------------------------------------

// A device holding a snapped raw frame of `mode`.
void snap_raw_frame(FotrixDevice& device, int mode) {
  // A fatal assertion here leaves this helper and not the test that called it, which then carries
  // on without a frame.
  ASSERT_EQ(device.SetSnapMode(mode), S_OK);
  ASSERT_EQ(device.SetLptPort(1), S_OK);
  ASSERT_EQ(device.Snap(), S_OK);
  // Until the worker has filled the store.
  BOOL can = FALSE;
  // Snap returns while the worker is still acquiring, so the store is polled, with messages
  // dispatched in between.
  pump_until([&] {
    device.CanProcess(&can);
    return can != FALSE;
  });
  // Leaves the worker idle, so the caller's next setter does not have to wait for it.
  ASSERT_EQ(device.Abort(), S_OK);
}

std::vector<BYTE> block_bytes(HGLOBAL block) {
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
  std::vector<BYTE> copy(bytes, bytes + GlobalSize(block));
  GlobalUnlock(block);
  return copy;
}

TEST_F(FotrixDeviceTest, RawBlocksComeBackAsTheyWentIn) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  snap_raw_frame(*device, 3);
  HGLOBAL block = nullptr;
  ASSERT_EQ(device->GetRawData(&block), S_OK);
  ASSERT_NE(block, nullptr);
  const std::vector<BYTE> first = block_bytes(block);
  // A 32-byte header, then 560 lines of 2742 bytes, which is three planes of 914. The modes
  // without the third plane have 1828 bytes a line.
  ASSERT_EQ(first.size(), 32u + 560 * 2742);
  FotrixRawHeader header;
  std::memcpy(&header, first.data(), 32);
  EXPECT_EQ(header.snap_mode, 3u);
  EXPECT_EQ(header.passes, 1);

  DeviceHolder other;
  ASSERT_TRUE(other);
  // A fixed block: its handle is its address.
  ASSERT_EQ(other->SetRawData(static_cast<const BYTE*>(static_cast<void*>(block))), S_OK);
  int mode = 0;
  other->GetSnapMode(&mode);
  EXPECT_EQ(mode, 3);
  HGLOBAL again = nullptr;
  ASSERT_EQ(other->GetRawData(&again), S_OK);
  // The comparison covers the header as well as the lines, so the pass count has to survive the
  // trip along with the pixels.
  EXPECT_EQ(block_bytes(again), first);
  GlobalFree(again);

  // Null is a valid argument that drops the frame held, after which there is nothing to process.
  EXPECT_EQ(other->SetRawData(nullptr), S_OK);
  BOOL can = TRUE;
  other->CanProcess(&can);
  EXPECT_FALSE(can);
  GlobalFree(block);
}

// The device has to compare the frame's claimed size with the global block that holds it before it
// reads the lines. Each refused row upsets either the header or the relation between address,
// block and size.
TEST_F(FotrixDeviceTest, RawBlocksAreReadOnlyWithinTheirGlobalBlock) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  snap_raw_frame(*device, 0);
  HGLOBAL good = nullptr;
  ASSERT_EQ(device->GetRawData(&good), S_OK);
  const std::vector<BYTE> bytes = block_bytes(good);
  GlobalFree(good);

  // A movable block of `size` bytes holding the start of the frame, patched by `patch`.
  auto movable = [&](std::size_t size, const std::function<void(FotrixRawHeader&)>& patch) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* data = static_cast<BYTE*>(GlobalLock(block));
    // The copy stops at the shorter of the two lengths: the short block loses its last line, and
    // the block with 64 spare bytes keeps them unset behind the frame.
    std::memcpy(data, bytes.data(), std::min(size, bytes.size()));
    if (patch) patch(*reinterpret_cast<FotrixRawHeader*>(data));
    // The block is returned still locked, which is why the loop below unlocks it twice.
    return block;
  };
  const struct {
    const char* name;
    std::size_t size;
    std::function<void(FotrixRawHeader&)> patch;
    std::ptrdiff_t offset;  // into the locked block
    HRESULT expected;
  } cases[] = {
      {"the whole frame", bytes.size(), nullptr, 0, S_OK},
      {"a block one line short", bytes.size() - 1828, nullptr, 0, FTX_E_INVALIDBUFFER},
      {"an address inside the block", bytes.size() + 64, nullptr, 32, FTX_E_INVALIDBUFFER},
      {"an NTSC tag", bytes.size(), [](FotrixRawHeader& h) { std::memcpy(h.standard, "NTSC", 4); }, 0,
       FTX_E_INVALIDBUFFER},
      {"snap mode 7", bytes.size(), [](FotrixRawHeader& h) { h.snap_mode = 7; }, 0, FTX_E_INVALIDBUFFER},
      {"a size that disagrees with the lines", bytes.size(), [](FotrixRawHeader& h) { h.total_size += 1; }, 0,
       FTX_E_INVALIDBUFFER},
      {"more lines than the block", bytes.size(), [](FotrixRawHeader& h) {
         h.line_count = 560;
         // Line count and total agree with each other, 32 + 560 * 1828 = 1023712, so the mismatch
         // shows only against the real size of the block.
         h.total_size = 32 + 560 * 1828;
       }, 0, FTX_E_INVALIDBUFFER},
  };
  for (const auto& c : cases) {
    // A new device for each row, so no result can depend on a frame accepted earlier.
    DeviceHolder other;
    ASSERT_TRUE(other);
    HGLOBAL block = movable(c.size, c.patch);
    const BYTE* address = static_cast<const BYTE*>(GlobalLock(block)) + c.offset;
    EXPECT_EQ(other->SetRawData(address), c.expected) << c.name;
    GlobalUnlock(block);
    GlobalUnlock(block);
    GlobalFree(block);
  }
  // Memory that is no global block at all.
  std::vector<BYTE> plain = bytes;
  // The bytes are those of a valid frame; it is the memory they lie in that is refused.
  EXPECT_EQ(device->SetRawData(plain.data()), FTX_E_INVALIDBUFFER);
}

TEST_F(FotrixDeviceTest, RawFilesAreWholeOrTheOldFileStays) {
  DeviceHolder device;
  ASSERT_TRUE(device);
  snap_raw_frame(*device, 3);
  const std::filesystem::path folder = norv::test::fresh_dir("raw");
  const std::string path = (folder / "S0001.fud").string();
  ASSERT_EQ(device->SaveRawFile(path.c_str()), S_OK);
  EXPECT_EQ(std::filesystem::file_size(path), 32u + 560 * 2742);
  // Kept to prove that the failed save below leaves the file unchanged, byte for byte.
  const std::string saved = norv::test::file_text(path);

  DeviceHolder other;
  ASSERT_TRUE(other);
  ASSERT_EQ(other->LoadRawFile(path.c_str()), S_OK);
  int mode = 0;
  other->GetSnapMode(&mode);
  EXPECT_EQ(mode, 3);
  BOOL can = FALSE;
  other->CanProcess(&can);
  EXPECT_TRUE(can);

  // A write that fails half-way is reported, and the file from before is still there, alone.
  ASSERT_EQ(device->SetSnapMode(0), S_OK);
  // The save has to make at least five writes for this fault to strike, so it fails when part of
  // the frame is already out.
  norv::files::fail_nth_write(5);
  EXPECT_EQ(device->SaveRawFile(path.c_str()), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
  norv::files::clear_file_faults();
  EXPECT_EQ(norv::test::file_text(path), saved);
  // A single entry in the folder means the failed save left no partial file beside the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

  DeviceHolder empty;
  ASSERT_TRUE(empty);
  // This device holds no frame either, yet the answer is about the missing path.
  EXPECT_EQ(empty->SaveRawFile(nullptr), E_INVALIDARG);
  EXPECT_EQ(empty->LoadRawFile(nullptr), E_INVALIDARG);

  // Files that are not whole raw frames of this standard.
  std::string ntsc = saved;
  // The standard's tag starts at byte 12 of the header. Nothing else changes, so length and line
  // count still agree.
  std::memcpy(ntsc.data() + 12, "NTSC", 4);
  // One byte short is enough to be refused, so the length is compared exactly.
  const std::string truncated = saved.substr(0, saved.size() - 1);
  for (const auto& [name, text] : {std::pair{"ntsc.fud", ntsc}, {"short.fud", truncated}}) {
    const std::string bad = (folder / name).string();
    norv::test::write_file(bad, text);
    EXPECT_EQ(empty->LoadRawFile(bad.c_str()), FTX_E_FILEINVALID) << name;
  }
  // A file that does not exist gets the same code as a damaged one, so callers cannot tell the two
  // apart by it.
  EXPECT_EQ(empty->LoadRawFile((folder / "missing.fud").string().c_str()), FTX_E_FILEINVALID);
}

}  // namespace
}  // namespace fotrixp::test
