// A control library built on the framework: its start refusing the load, registration keys in
// the layer's registry, creation through COM by class identifier, the control hosted from there,
// and the library unloadable only once its objects are gone.
#include <gtest/gtest.h>

#include "fixtures/probe_control.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "olecontrol/control_site.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

using norv::ComRef;

// Drops the last directory of bin_dir, appends tests and the file name, then turns each slash into
// a backslash under drive C. A bin_dir of /b/bin and probe_control.so give
// C:\b\tests\probe_control.so.
std::string test_library(const char* file) {
  std::string path = "C:" + (norv::test::bin_dir().parent_path() / "tests" / file).string();
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// The default value of a key under HKEY_CLASSES_ROOT, or "<missing>".
std::string key_text(const std::string& path, const char* name = nullptr) {
  HKEY key = nullptr;
  // A key that does not open returns here, before there is a handle to close. That keeps
  // "<missing>" apart from "<no value>", which means the key is there but the value asked for
  // could not be read.
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
  char text[512] = {};
  DWORD size = sizeof(text);
  DWORD type = 0;
  // A null name asks for the key's default value. The status is held in a local so that the key is
  // closed on both outcomes.
  const LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? std::string(text) : std::string("<no value>");
}

class ModuleTest : public ::testing::Test {
 protected:
  // CoInitialize gives S_FALSE when COM is already up on the thread, so asking for S_OK also
  // proves that the previous test balanced its own call.
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(ModuleTest, AStartThatRefusesKeepsTheLibraryFromLoading) {
  EXPECT_EQ(LoadLibraryA(test_library("refusing_control.so").c_str()), nullptr);
  // The error code is read straight after the failed load, because a later API call could
  // overwrite it.
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
}

TEST_F(ModuleTest, RegistersItsClassesAndTypeLibraryAndServesThemThroughCom) {
  const std::string path = test_library("probe_control.so");
  HMODULE library = LoadLibraryA(path.c_str());
  ASSERT_NE(library, nullptr);
  auto register_server = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"));
  ASSERT_NE(register_server, nullptr);
  ASSERT_EQ(register_server(), S_OK);

  // The expected server path is what the loader reports for the handle, not the string passed to
  // LoadLibraryA, so a difference in spelling between the two does not matter.
  char module_path[MAX_PATH] = {};
  GetModuleFileNameA(library, module_path, MAX_PATH);
  const std::string clsid = "CLSID\\" + norv::guid_to_string(kProbeControlCLSID);
  const std::string libid = norv::guid_to_string(kProbeTypeLibrary);
  const std::string dispatch = "Interface\\" + norv::guid_to_string(kProbeDispatchIID);
  // One registry expectation. A null value means the key's default value, and expected may also be
  // one of the two markers key_text returns.
  struct Key {
    std::string path;
    const char* value;
    std::string expected;
  };
  // The two Control rows differ on purpose: under the control's class the key must exist without a
  // value, under the page's class it must not exist at all. The MiscStatus flags are stored as
  // decimal text, 256 + 131072 = "131328".
  const Key keys[] = {
      {clsid, nullptr, "Probe Control"},
      {clsid + "\\InprocServer32", nullptr, module_path},
      {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {clsid + "\\ProgID", nullptr, kProbeProgID},
      {clsid + "\\Control", nullptr, "<no value>"},
      {clsid + "\\TypeLib", nullptr, libid},
      {clsid + "\\Version", nullptr, "4.0"},
      {clsid + "\\MiscStatus\\1", nullptr, std::to_string(OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST)},
      {kProbeProgID, nullptr, "Probe Control"},
      {std::string(kProbeProgID) + "\\CLSID", nullptr, norv::guid_to_string(kProbeControlCLSID)},
      {"CLSID\\" + norv::guid_to_string(kProbePageCLSID) + "\\InprocServer32", nullptr, module_path},
      {"CLSID\\" + norv::guid_to_string(kProbePageCLSID) + "\\Control", nullptr, "<missing>"},
      {"TypeLib\\" + libid + "\\4.0", nullptr, "Probe OLE Control"},
      {"TypeLib\\" + libid + "\\4.0\\0\\win32", nullptr, module_path},
      {dispatch, nullptr, "_DProbe"},
      {dispatch + "\\TypeLib", nullptr, libid},
      {dispatch + "\\TypeLib", "Version", "4.0"},
  };
  for (const auto& key : keys)
    EXPECT_EQ(key_text(key.path, key.value), key.expected) << key.path << (key.value ? key.value : "");

  {
    // The inner scope ends the site's life before the keys are removed and the library is freed,
    // since the control's code lives in that library.
    ControlSite site;
    ASSERT_EQ(site.create(kProbeControlCLSID), S_OK);
    EXPECT_EQ(site.get("answer").as_long(), 42);
    ASSERT_EQ(site.activate(), S_OK);
    EXPECT_NE(site.control_window(), nullptr);
    ComRef<ISpecifyPropertyPages> pages;
    site.control()->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(pages.put()));
    CAUUID ids{};
    ASSERT_EQ(pages->GetPages(&ids), S_OK);
    ASSERT_EQ(ids.cElems, 1u);
    EXPECT_EQ(ids.pElems[0], kProbePageCLSID);
    // The array of page identifiers was allocated for the caller, who has to free it with the COM
    // task allocator.
    CoTaskMemFree(ids.pElems);
    // This reference also points into the control. It has to go before the unload checks, or the
    // control would outlive site.close() and the second answer would still be S_FALSE.
    pages = {};
    auto can_unload = reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(library, "DllCanUnloadNow"));
    EXPECT_EQ(can_unload(), S_FALSE) << "a living control keeps its library";
    site.close();
    EXPECT_EQ(can_unload(), S_OK);
  }

  auto unregister_server = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllUnregisterServer"));
  ASSERT_EQ(unregister_server(), S_OK);
  // The type library is looked up without its version, so the whole branch has to be gone and not
  // just the 4.0 key below it.
  EXPECT_EQ(key_text(clsid), "<missing>");
  EXPECT_EQ(key_text(kProbeProgID), "<missing>");
  EXPECT_EQ(key_text("TypeLib\\" + libid), "<missing>");
  // Freed last, because the function pointers fetched above point into the library.
  FreeLibrary(library);
}

std::string window_text(HWND hwnd) {
  char text[256] = {};
  GetWindowTextA(hwnd, text, sizeof(text));
  return text;
}

// The child window of the frame that holds control `id` (the page).
HWND page_holding(HWND frame, int id) {
  // Walks the frame's direct children and asks each for the control, so the page is found without
  // knowing its window class or position. Gives null when no child holds the control.
  for (HWND child = GetWindow(frame, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    if (GetDlgItem(child, id) != nullptr) return child;
  return nullptr;
}

void type_into(HWND page, int id, const char* text) {
  SetDlgItemTextA(page, id, text);
  // Sends the notification an edit control gives its parent on a change: the control's id in the
  // low word, EN_CHANGE in the high word, and the control's handle as the last parameter.
  SendMessageA(page, WM_COMMAND, MAKELONG(id, EN_CHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

TEST_F(ModuleTest, ThePropertiesVerbShowsTheFrameworksFrameOverTheControlsPages) {
  HMODULE library = LoadLibraryA(test_library("probe_control.so").c_str());
  ASSERT_NE(library, nullptr);
  auto register_server = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"));
  ASSERT_EQ(register_server(), S_OK);
  {
    ControlSite site;
    ASSERT_EQ(site.create(kProbeControlCLSID), S_OK);
    ASSERT_EQ(site.activate(), S_OK);
    std::vector<std::string> messages;
    norv::desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
      messages.push_back(text);
      return IDOK;
    });
    // The hook copies what it sees into these locals, because the frame is to be closed by the
    // time do_verb returns and its windows can no longer be asked.
    std::string tab, shown_port;
    bool kept_open = false, apply_enabled = false;
    int modeless_disabled = 0;
    // Plays the user while the frame is up. 1001 is above the limit of 1000, so the first OK must
    // leave the frame open; 7 is in range, so the second OK can close it and let do_verb return.
    norv::desktop::set_modal_dialog_hook([&](HWND frame) {
      modeless_disabled = site.record().modeless_disabled;
      tab = window_text(GetDlgItem(frame, 0x3100));
      HWND page = page_holding(frame, 228);
      ASSERT_NE(page, nullptr);
      shown_port = window_text(GetDlgItem(page, 228));
      type_into(page, 228, "1001");
      apply_enabled = IsWindowEnabled(GetDlgItem(frame, 0x3021));
      SendMessageA(frame, WM_COMMAND, IDOK, 0);
      kept_open = IsWindowVisible(frame);
      type_into(page, 228, "7");
      SendMessageA(frame, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(site.do_verb(OLEIVERB_PROPERTIES), S_OK);
    // Both callbacks capture locals of this block by reference, so they are removed before those
    // locals go out of scope.
    norv::desktop::set_modal_dialog_hook({});
    norv::desktop::set_message_box_answer({});
    EXPECT_EQ(tab, "Probe");
    EXPECT_EQ(shown_port, "1");
    EXPECT_TRUE(apply_enabled);
    EXPECT_TRUE(kept_open) << "a refused value keeps the frame open";
    // Exactly one message is expected: the one for 1001. The value 7 must pass without another.
    EXPECT_EQ(messages, (std::vector<std::string>{"Please enter an integer between -1 and 1000."}));
    EXPECT_EQ(site.get("LPTPort").as_long(), 7);
    EXPECT_EQ(modeless_disabled, 1) << "the container is kept from acting while the frame is up";
    // The count was 1 inside the hook and is back at 0 here, so the disabling and enabling calls
    // to the container are balanced.
    EXPECT_EQ(site.record().modeless_disabled, 0);
  }
  auto unregister_server = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllUnregisterServer"));
  unregister_server();
  FreeLibrary(library);
}

}  // namespace
