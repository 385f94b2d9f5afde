// FotrixHost: the capture control for a user. One window, "FotrixHost", holds the control as a
// form would: made by its class identifier in user mode, its properties loaded from and saved to
// a file in the machine's state folder, its own UI shown at once; the program ends when the UI
// closes (or its own window does).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fotrix/fotrix_ids.h"
#include "norv/host_temporary_file.h"
#include "norv/settings.h"
#include "olecontrol/control_site.h"
#include "win/com.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/module.h"
#include "win/storage.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

constexpr char kWindowClass[] = "FotrixHostWindow";
constexpr char kTitle[] = "FotrixHost";
// The control's event that its UI closed.
constexpr DISPID kUIClose = 11;

std::filesystem::path PropertiesFile() { return norv::settings::root() / "FotrixHost.ctl"; }

// The control's properties as the last run left them; a file that cannot be read or loaded gives
// a new control's.
void LoadProperties(ControlSite& site) {
  std::ifstream in(PropertiesFile(), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!bytes.empty()) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block != nullptr) {
      std::copy(bytes.begin(), bytes.end(), static_cast<char*>(GlobalLock(block)));
      GlobalUnlock(block);
      IStream* stream = nullptr;
      if (SUCCEEDED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
        const HRESULT loaded = site.load(stream);
        stream->Release();
        if (SUCCEEDED(loaded)) return;
      } else {
        GlobalFree(block);
      }
    }
  }
  site.init_new();
}

// Written beside the file under another name and then put in its place, so that a failed save
// leaves the last one.
void SaveProperties(ControlSite& site) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return;
  HGLOBAL block = nullptr;
  if (SUCCEEDED(site.save(stream)) && SUCCEEDED(GetHGlobalFromStream(stream, &block))) {
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    const std::filesystem::path target = PropertiesFile();
    norv::HostTemporaryFile temporary(target);
    bool written = false;
    if (!temporary.path().empty()) {
      std::ofstream out(temporary.path(), std::ios::binary | std::ios::trunc);
      out.write(bytes, std::streamsize(stat.cbSize.QuadPart));
      out.close();
      written = !out.fail();
    }
    GlobalUnlock(block);
    // A write that failed half-way (a full disk) must not take the last properties' place.
    if (written) temporary.replace(target);
  }
  stream->Release();
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(window, message, wparam, lparam);
}

bool UiClosed(ControlSite& site) {
  const std::vector<DISPID> fired = site.events().ids();
  return !fired.empty() && fired.back() == kUIClose;
}

}  // namespace

int main() {
  if (FAILED(CoInitialize(nullptr))) return 1;
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = &HostWindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  window_class.lpszClassName = kWindowClass;
  RegisterClassA(&window_class);
  HWND window = CreateWindowExA(0, kWindowClass, kTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, 200, 180, nullptr, nullptr, instance, nullptr);
  int code = 1;
  if (window != nullptr) {
    ControlSite site(window, {10, 10, 170, 130});
    if (SUCCEEDED(site.create(CLSID_Fotrix))) {
      LoadProperties(site);
      site.activate();
      if (site.call("ShowUI", {Value(true)}).as_bool()) {
        code = 0;
        MSG message{};
        while (!UiClosed(site) && GetMessageA(&message, nullptr, 0, 0) > 0) {
          TranslateMessage(&message);
          DispatchMessageA(&message);
        }
      } else {
        MessageBoxA(window, "The capture control could not show its window.", kTitle, MB_OK | MB_ICONEXCLAMATION);
      }
      SaveProperties(site);
      site.close();
    } else {
      MessageBoxA(window, "The capture control is not registered.", kTitle, MB_OK | MB_ICONEXCLAMATION);
    }
    if (IsWindow(window)) DestroyWindow(window);
  }
  CoUninitialize();
  return code;
}
