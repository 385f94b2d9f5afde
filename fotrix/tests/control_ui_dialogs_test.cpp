// The control's UI with the control's own windows: the adjust page holds the power preview at
// the resource library's place, with its crop handles and markers.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "control_host.h"
#include "dialogs/power_preview.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"

namespace fotrix::test {
namespace {

// The build's panel file beside the resource library, and the UI's servers registered.
void InstallWithPanels() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  const std::filesystem::path folder = norv::test::fresh_dir("install-ui");
  std::filesystem::create_directory_symlink(norv::test::bin_dir() / "Dll", folder / "Dll");
  std::filesystem::create_directory(folder / "Panels");
  std::filesystem::copy_file(norv::test::bin_dir() / "Panels" / "Fotrix.pnl", folder / "Panels" / "Fotrix.pnl");
  SetMachineText(kRootKey, "Path", WindowsPath(folder));
  const std::string regsvr32 = (norv::test::bin_dir() / "regsvr32").string();
  for (const char* server : {"pixvert2.so", "ctlkit2.so", "fotrix.so"})
    ASSERT_EQ(norv::test::run_tool({regsvr32, "/s", (norv::test::bin_dir() / server).string()}), 0) << server;
}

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
    EXPECT_EQ(place.right, 208);
    EXPECT_EQ(place.bottom, 156);
    for (int id = kHandleTopLeft; id <= kSecondMarker; ++id) EXPECT_NE(GetDlgItem(preview, id), nullptr) << id;
    EXPECT_TRUE(site.call("ShowUI", {Value(false)}).as_bool());
    site.close();
  }
  CoUninitialize();
}

}  // namespace
}  // namespace fotrix::test
