// The control's UI with the control's own windows: the adjust page holds the power preview at
// the resource library's place, with its crop handles and markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "control_host.h"
#include "dialogs/power_preview.h"
#include "fixtures/fake_device.h"
#include "fotrix/fotrix_errors.h"
#include "norv/com_ref.h"
#include "win/guid.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"

namespace fotrix::test {
namespace {

// The build's panel file beside the resource library, and the UI's servers registered.
void InstallWithPanels() {
  // Both tests of this program call this, and the folder, registry entry and registrations outlast
  // a test, so the work is done once per process. The flag is set before the work, so a step that
  // fails is not tried again by the second test.
  static bool installed = false;
  if (installed) return;
  installed = true;
  const std::filesystem::path folder = norv::test::fresh_dir("install-ui");
  // The libraries are reached through a link to the build's folder, while Panels is a real folder
  // holding only the one copied file.
  std::filesystem::create_directory_symlink(norv::test::bin_dir() / "Dll", folder / "Dll");
  std::filesystem::create_directory(folder / "Panels");
  std::filesystem::copy_file(norv::test::bin_dir() / "Panels" / "Fotrix.pnl", folder / "Panels" / "Fotrix.pnl");
  SetMachineText(kRootKey, "Path", WindowsPath(folder));
  const std::string regsvr32 = (norv::test::bin_dir() / "regsvr32").string();
  for (const char* server : {"pixvert2.so", "ctlkit2.so", "fotrix.so"})
    ASSERT_EQ(norv::test::run_tool({regsvr32, "/s", (norv::test::bin_dir() / server).string()}), 0) << server;
}

// Called by EnumChildWindows for each descendant of the frame; `found` carries the address of the
// caller's HWND. The preview is recognised by the controls it holds, a marker and a crop handle
// together, not by its class or title. FALSE ends the search at the first match; without a match
// the caller's handle stays null.
BOOL CALLBACK FindPreview(HWND window, LPARAM found) {
  if (GetDlgItem(window, kFirstMarker) != nullptr && GetDlgItem(window, kHandleTopLeft) != nullptr) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

TEST(ControlUiDialogs, TheAdjustPageHoldsThePowerPreview) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  InstallWithPanels();
  {
    // The inner block destroys the site before CoUninitialize runs.
    ControlSite site;
    ASSERT_EQ(site.create(CLSID_Fotrix), S_OK);
    ASSERT_EQ(site.init_new(), S_OK);
    ASSERT_TRUE(site.call("ShowUI", {Value(true)}).as_bool());
    HWND frame = FindWindowA("FotrixUI", nullptr);
    ASSERT_NE(frame, nullptr);
    HWND preview = nullptr;
    EnumChildWindows(frame, FindPreview, reinterpret_cast<LPARAM>(&preview));
    ASSERT_NE(preview, nullptr);
    RECT place{};
    GetClientRect(preview, &place);
    // A client rectangle starts at 0,0, so right and bottom are the width and height: 208 by 156.
    EXPECT_EQ(place.right, 208);
    EXPECT_EQ(place.bottom, 156);
    // Relies on the ids of the handles and markers being consecutive, from the top left handle to
    // the second marker.
    for (int id = kHandleTopLeft; id <= kSecondMarker; ++id) EXPECT_NE(GetDlgItem(preview, id), nullptr) << id;
    EXPECT_TRUE(site.call("ShowUI", {Value(false)}).as_bool());
    site.close();
  }
  CoUninitialize();
}

void RegisterFakeDevice() {
  // Both classes are served by one library, so the probe created later can reach the device that
  // the control bound.
  for (const CLSID& clsid : {CLSID_FotrixDeviceNTSC, CLSID_FakeDeviceProbe}) {
    const std::string key = "CLSID\\" + norv::guid_to_string(clsid) + "\\InprocServer32";
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, WindowsPath(FOTRIX_FAKE_DEVICE_LIBRARY).c_str(), 0),
              ERROR_SUCCESS);
  }
}

TEST(ControlUiDialogs, NoCameraOnThePortLetsTheUserPickAnother) {
  struct Case {
    const char* name;
    int select;               // the list entry chosen, -1 none
    const char* refused;      // a device call that fails, or null
    long port;                // LPTPort afterwards, 0: as before
    bool saved;               // the settings kept as defaults
  };
  // Entries count from 0 and ports from 1: choosing entry 1 selects "LPT2", so LPTPort becomes 2.
  const Case cases[] = {{"the second port", 1, nullptr, 2, true},
                        {"no port chosen", -1, nullptr, 0, false},
                        {"a port the device does not take", 2, "SetLptPort", 0, false}};
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  InstallWithPanels();
  RegisterFakeDevice();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlSite site;
    ASSERT_EQ(site.create(CLSID_Fotrix), S_OK);
    ASSERT_EQ(site.init_new(), S_OK);
    norv::ComRef<IFakeDevice> device;
    // The probe answers for the device bound last, so it is created only after this case's control
    // exists.
    ASSERT_EQ(CoCreateInstance(CLSID_FakeDeviceProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IFakeDevice,
                               reinterpret_cast<void**>(device.put())),
              S_OK);
    ASSERT_TRUE(site.call("ShowUI", {Value(true)}).as_bool());
    // Refusing starts only once the UI is up, so showing it is unaffected; clearing the calls then
    // leaves only those made from here on for the check on saving.
    if (c.refused != nullptr) device->Refuse(c.refused);
    device->ClearCalls();
    std::vector<std::string> entries;
    RECT shown{};
    HWND owner = nullptr;
    norv::desktop::set_message_box_answer([](const std::string&, const std::string&, UINT) { return IDOK; });
    // Runs while the dialog is open, inside the Error call below. Place, owner and entries are
    // read here because the dialog is gone once OK has been handled.
    norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
      GetWindowRect(dialog, &shown);
      owner = GetWindow(dialog, GW_OWNER);
      HWND list = GetDlgItem(dialog, 251);
      for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
        char text[16] = {};
        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
      }
      // With -1 no message is sent, so the dialog keeps whatever selection it opened with, and OK
      // is pressed all the same.
      if (c.select >= 0) SendMessageA(list, LB_SETCURSEL, WPARAM(c.select), 0);
      SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    site.events().clear();
    const long before = site.get("LPTPort").as_long();
    // The device's report is made directly on the control's sink. The checks below need the dialog
    // to have opened and closed before this returns.
    EXPECT_EQ(device->Sink()->Error(FTX_E_NOTRANSPORT, 0), S_OK);
    // The hook refers to locals of this round of the loop, so it must be removed before they go
    // out of scope.
    norv::desktop::set_modal_dialog_hook({});
    norv::desktop::set_message_box_answer({});
    EXPECT_EQ(entries, (std::vector<std::string>{"LPT1", "LPT2", "LPT3"})) << "the device counts three ports";
    // The dialog opens on the screen, centred on the capture UI's frame, which owns it.
    HWND frame = FindWindowA("FotrixUI", nullptr);
    EXPECT_EQ(owner, frame);
    RECT around{};
    GetWindowRect(frame, &around);
    EXPECT_TRUE(shown.left >= 0 && shown.top >= 0 && shown.right <= GetSystemMetrics(SM_CXSCREEN) &&
                shown.bottom <= GetSystemMetrics(SM_CYSCREEN))
        << shown.left << "," << shown.top;
    // Left plus right is twice the centre, which avoids halving; a difference of 1 is the half
    // pixel lost to rounding. A dialog 50 wide over a frame from 0 to 101 may lie at 25 to 75: 100
    // against 101.
    EXPECT_LE(std::abs((shown.left + shown.right) - (around.left + around.right)), 1);
    EXPECT_LE(std::abs((shown.top + shown.bottom) - (around.top + around.bottom)), 1);
    EXPECT_EQ(site.get("LPTPort").as_long(), c.port != 0 ? c.port : before);
    const std::vector<std::string> calls = device->Calls();
    // Checked both ways: the settings must be saved after a port is taken, and must not be when
    // none was chosen or the device refused it.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "SaveAcquireOptions") != calls.end(), c.saved);
    // The frame is looked up by class name alone, so this one has to go before the next case shows
    // its own.
    EXPECT_TRUE(site.call("ShowUI", {Value(false)}).as_bool());
    site.close();
  }
  CoUninitialize();
}

}  // namespace
}  // namespace fotrix::test
