// What the snapping tests share: running the control's thread (its window timers and the
// device's notifications are messages, so a test pumps them until what it waits for has
// happened; on the virtual clock an empty queue lets the timeline jump to the next timer, so
// hours of snapping take no time), and reading the control's final picture.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "control_host.h"
#include "fixtures/fake_device.h"
#include "norv/clock.h"
#include "norv/com_ref.h"
#include "norv/test_support.h"
#include "olecontrol/control_site.h"
#include "pipeline/dib_rows.h"
#include "server/fotrix_dispids.h"
#include "win/guid.h"
#include "win/registry.h"
#include "win/bitmap.h"
#include "win/memory.h"
#include "win/oleauto.h"
#include "win/timing.h"
#include "win/user.h"

namespace fotrix::test {

// Dispatches messages until `done` holds or `limit_ms` have passed; whether `done` held.
inline bool RunUntil(const std::function<bool()>& done, DWORD limit_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      if (done()) return true;
    }
    if (done()) return true;
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= limit_ms) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, limit_ms - elapsed, QS_ALLINPUT);
  }
}

// Dispatches messages for `ms`.
inline void RunFor(DWORD ms) {
  RunUntil([] { return false; }, ms);
}

// Serves the stand-in device under the NTSC device's class, which the machine's "Default" names
// when it names no format.
inline void RegisterFakeDevice() {
  for (const CLSID& clsid : {CLSID_FotrixDeviceNTSC, CLSID_FakeDeviceProbe}) {
    const std::string key = "CLSID\\" + norv::guid_to_string(clsid) + "\\InprocServer32";
    const std::string path = WindowsPath(FOTRIX_FAKE_DEVICE_LIBRARY);
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, path.c_str(), 0), ERROR_SUCCESS);
  }
}

// The stand-in device the control bound last.
inline norv::ComRef<IFakeDevice> LastFakeDevice() {
  norv::ComRef<IFakeDevice> device;
  EXPECT_EQ(CoCreateInstance(CLSID_FakeDeviceProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IFakeDevice,
                             reinterpret_cast<void**>(device.put())),
            S_OK);
  return device;
}

// A processed picture as the device hands it over: a movable block with a 24-bit header and rows
// whose pixels follow (x, y) so that a turned picture shows where each one went.
inline HGLOBAL MakeProcessedPicture(int width, int height) {
  const std::size_t stride = std::size_t(DibStride(width, 24));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + stride * std::size_t(height));
  auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
  const BITMAPINFOHEADER header = Dib24Header(width, height);
  std::memcpy(bytes, &header, sizeof header);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bytes + sizeof header + stride * std::size_t(y);
    for (int x = 0; x < width; ++x) {
      row[x * 3 + 0] = std::uint8_t(x * 255 / (width - 1 > 0 ? width - 1 : 1));
      row[x * 3 + 1] = std::uint8_t(y * 255 / (height - 1 > 0 ? height - 1 : 1));
      row[x * 3 + 2] = 0x80;
    }
  }
  GlobalUnlock(block);
  return block;
}

// The final picture as GetFinalImageDIB gives it (header and 24-bit rows); empty when the control
// has none.
inline std::vector<std::uint8_t> ReadFinalPicture(ControlSite& site) {
  const LONG width = site.call("GetFinalImageWidth").as_long(), height = site.call("GetFinalImageHeight").as_long();
  const std::size_t stride = std::size_t(DibStride(width, 24));
  const std::size_t size = sizeof(BITMAPINFOHEADER) + stride * std::size_t(height);
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, ULONG(size));
  const BITMAPINFOHEADER asked = Dib24Header(width, height);
  std::memcpy(array->pvData, &asked, sizeof asked);
  VARIANT reference{};
  reference.vt = VT_ARRAY | VT_UI1 | VT_BYREF;
  reference.pparray = &array;
  std::vector<std::uint8_t> picture;
  if (site.call("GetFinalImageDIB", {Value::adopt(reference)}).as_bool()) {
    const auto* bytes = static_cast<const std::uint8_t*>(array->pvData);
    picture.assign(bytes, bytes + size);
  }
  SafeArrayDestroy(array);
  return picture;
}

// The install folder with the build's own panel file in place of the tests' stand-in, and the
// controls library the panel is made of.
inline void InstallBuildPanels() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::string folder = MachineText(kRootKey, "Path");
  ASSERT_EQ(folder.rfind("C:", 0), 0u);
  folder = folder.substr(2);
  for (char& c : folder)
    if (c == '\\') c = '/';
  std::filesystem::copy_file(norv::test::bin_dir() / "Panels" / "Fotrix.pnl",
                             std::filesystem::path(folder) / "Panels" / "Fotrix.pnl",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string regsvr32 = (norv::test::bin_dir() / "regsvr32").string();
  ASSERT_EQ(norv::test::run_tool({regsvr32, "/s", (norv::test::bin_dir() / "ctlkit2.so").string()}), 0);
}

// A control in the site's window over the stand-in device, for tests of its sequences: the
// test runs the control's thread and watches when the device is asked for what.
class SnapFixture : public ControlHost {
 protected:
  void SetUp() override {
    ASSERT_TRUE(norv::clock::is_virtual());
    ControlHost::SetUp();
    RegisterFakeDevice();
  }
  void TearDown() override {
    device_ = {};
    ControlHost::TearDown();
  }
  // A control in place in the site's window, bound to a new stand-in device.
  void CreateActive() {
    Create();
    ASSERT_EQ(site_.activate(), S_OK);
    ASSERT_NE(site_.control_window(), nullptr);
    device_ = LastFakeDevice();
    ASSERT_TRUE(device_);
    device_->ClearCalls();
    site_.events().clear();
    start_ = GetTickCount();
  }
  // The calls named `method` since the last ClearCalls.
  std::size_t Count(const char* method) {
    const std::vector<std::string> calls = device_->Calls();
    return std::size_t(std::count(calls.begin(), calls.end(), std::string(method)));
  }
  // Runs the thread for `ms` and answers when (in ms from the control's creation) each call of
  // `method` was made.
  std::vector<DWORD> TimesOf(const char* method, DWORD ms) {
    std::vector<DWORD> times;
    std::size_t seen = Count(method);
    RunUntil(
        [&] {
          for (std::size_t now = Count(method); seen < now; ++seen) times.push_back(GetTickCount() - start_);
          return false;
        },
        ms);
    return times;
  }
  bool Fired(DISPID id) {
    const std::vector<DISPID> ids = site_.events().ids();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
  // The code and text of the first error the control raised; {0, ""} when it raised none.
  std::pair<SCODE, std::u16string> FirstError() {
    for (const auto& event : site_.events().events())
      if (event.id == DISPID_ERROREVENT) return {event.arguments[2].scode, event.arguments[1].bstrVal};
    return {0, u""};
  }
  // The device hands over the processed picture of the last snap.
  void DeliverPicture() { device_->Sink()->PictureAvailable(MakeProcessedPicture(640, 480)); }
  void PressKey(UINT key) { SendMessageA(site_.control_window(), WM_KEYDOWN, key, 0); }

  norv::ComRef<IFakeDevice> device_;
  DWORD start_ = 0;
};

}  // namespace fotrix::test
