// The capture control installed for a test process: an install folder with the resource library
// and a panel file, the control's library registered, and a site that hosts one control with
// every message box it shows recorded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fotrix/fotrix_ids.h"
#include "fotrix_test_support.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "olecontrol/control_site.h"
#include "win/com.h"
#include "win/registry.h"

namespace fotrix::test {

inline constexpr char kRootKey[] = "Software\\Norv\\FotrixVideoSnapshot";

// The host path as the Windows text the registry holds.
inline std::string WindowsPath(const std::filesystem::path& path) {
  std::string text = "C:" + path.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

inline void SetMachineText(const std::string& key, const char* name, const std::string& value) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(opened);
}

inline std::string MachineText(const std::string& key, const char* name) {
  char text[512] = {};
  DWORD size = sizeof text - 1;
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return {};
  DWORD type = 0;
  RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(opened);
  return std::string(text, strnlen(text, size));
}

// Once per process: the install folder (its resource library is the build's) with the panel
// file "Fotrix.pnl", the registry naming a panel that is not there, and the library registered.
inline void InstallControl() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  const std::filesystem::path folder = norv::test::fresh_dir("install");
  std::filesystem::create_directory_symlink(norv::test::bin_dir() / "Dll", folder / "Dll");
  norv::test::write_file(folder / "Panels" / "Fotrix.pnl", "panel\n");
  SetMachineText(kRootKey, "Path", WindowsPath(folder));
  SetMachineText(kRootKey, "Panel", "Gone");
  // The save types come from the picture library.
  RegisterPictureLibrary();
  const std::string regsvr32 = (norv::test::bin_dir() / "regsvr32").string();
  ASSERT_EQ(norv::test::run_tool({regsvr32, "/s", (norv::test::bin_dir() / "fotrix.so").string()}), 0);
}

// A message box shown by the control: its text and caption.
struct ShownBox {
  std::string text, caption;
};

class ControlHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    InstallControl();
    norv::desktop::set_message_box_answer([this](const std::string& text, const std::string& caption, UINT) {
      boxes_.push_back({text, caption});
      return IDOK;
    });
  }
  void TearDown() override {
    site_.close();
    norv::desktop::set_message_box_answer({});
    CoUninitialize();
  }
  // A new control, its properties reset, in user mode unless said.
  void Create(bool user_mode = true) {
    if (!user_mode) site_.set_ambient(DISPID_AMBIENT_USERMODE, Value(false));
    ASSERT_EQ(site_.create(CLSID_Fotrix), S_OK);
    ASSERT_EQ(site_.init_new(), S_OK);
    site_.events().clear();
    boxes_.clear();
  }

  ControlSite site_;
  std::vector<ShownBox> boxes_;
};

}  // namespace fotrix::test
