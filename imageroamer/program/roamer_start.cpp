// Start-up and shut-down of the program.
#include <algorithm>
#include <atomic>

#include "dragdrop/drop_target.h"
#include "pixvert/ids.h"
#include "pixvert/manager.h"
#include "program/command_line.h"
#include "program/roamer_app.h"
#include "rvx/delete_routines.h"
#include "rvx/rvx_ids.h"
#include "win/file.h"
#include "win/com.h"
#include "win/gdi.h"
#include "win/ole.h"
#include "win/registry.h"
#include "win/shellapi.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/user_icon.h"
#include "zxr/zxr_ids.h"

namespace imageroamer {

namespace {

// Start sets this and Shutdown clears it, so Current gives null before the first and after the
// second.
std::atomic<RoamerApp*> g_app{nullptr};

constexpr int kProgramIcon = 102;
constexpr UINT_PTR kCaretTimer = 0;
constexpr UINT kCaretBlink = 500;
constexpr UINT kBinTick = 55;

// Messages sent while CreateWindowExA is still running come before GWL_USERDATA is set, so they
// take the default path. The same holds once Shutdown has zeroed the slot, which keeps the
// messages of DestroyWindow away from an object that is being taken apart.
LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* app = reinterpret_cast<RoamerApp*>(GetWindowLongPtrA(window, GWL_USERDATA));
  if (app == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  return app->MainMessage(window, message, wparam, lparam);
}

LRESULT CALLBACK BinProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* app = reinterpret_cast<RoamerApp*>(GetWindowLongPtrA(window, GWL_USERDATA));
  if (app == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  return app->BinMessage(window, message, wparam, lparam);
}

// A text value of HKLM "Software\Norv\Wexlo", at most `limit` bytes; empty when missing.
std::string SuiteValue(const char* name, DWORD limit) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  std::string text(limit, '\0');
  DWORD size = limit;
  DWORD type = 0;
  // A value longer than `limit` fails with ERROR_MORE_DATA and so counts as missing; it is not cut
  // short.
  const LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  text.resize(std::min<std::size_t>(size, limit));
  // The stored size normally counts the terminator, and registry text may also lack one. Cutting
  // at the first NUL, if there is one, handles both.
  const std::size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return text;
}

void SetWaitCursor(bool wait) { SetCursor(LoadCursorA(nullptr, wait ? IDC_WAIT : IDC_ARROW)); }

}  // namespace

RoamerApp* RoamerApp::Current() { return g_app.load(); }

RoamerApp::RoamerApp() = default;

RoamerApp::~RoamerApp() { Shutdown(); }

bool RoamerApp::Start(HINSTANCE program_instance, const std::string& command_line) {
  // COM must be up before MakeObjects creates anything, and RegisterDragDrop needs OLE itself. The
  // outcome is kept so that Shutdown calls OleUninitialize only after a success.
  ole_started_ = SUCCEEDED(OleInitialize(nullptr));
  InitializeCriticalSection(&lock);
  lock_made_ = true;
  // Set before the picture branch below, because the picture view's callbacks find the program
  // through Current.
  g_app = this;
  instance = program_instance;

  settings.Load();

  const CommandLine argument = ParseCommandLine(command_line);
  if (argument.kind == StartKind::kPicture) {
    // No window or display exists on this path. The options the view hands back go into the
    // settings, and Shutdown writes them although Start returns false.
    settings.data.view_options = run_picture_view(argument.text.c_str(), settings.data.view_options, nullptr);
    return false;
  }

  // The program folder holds the art; the "data\" paths are relative to it.
  program_folder = SuiteValue("ImageRoamer", 128);
  // The last component is dropped: "C:\Roamer\x.exe" becomes "C:\Roamer". A value without a
  // backslash stays whole, and a missing one leaves the current directory as it was.
  const std::size_t cut = program_folder.rfind('\\');
  if (cut != std::string::npos) program_folder.resize(cut);
  if (!program_folder.empty()) SetCurrentDirectoryA(program_folder.c_str());

  if (!MakeObjects()) return false;

  // Clamping comes before width and height are copied, since the windows, the display and the
  // region are all sized from those two.
  ClampWindow(settings.data, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN));
  width = settings.data.width;
  height = settings.data.height;

  if (!MakeMainWindow()) return false;
  // The display is tied to the main window's handle, so the window has to exist first; BuildSkin
  // in turn needs the initialized display.
  if (FAILED(display->Initialize(main_window, WMX_INIT_ACCEPTED | WMX_INIT_TILES, nullptr, 0, width, height)))
    return false;
  if (!BuildSkin()) return false;

  if (argument.kind == StartKind::kFolder) {
    start_folder = argument.text;
  } else {
    const std::string content = SuiteValue("Content", MAX_PATH);
    start_folder = content.empty() ? "c:" : content + "\\pictures";
  }

  if (!MakeBinWindow()) return false;

  Resizing(width, height);
  // BuildSkin has passed the manager to the skin and the scroll bar, and the program now gives up
  // its own reference. Later code must not count on `pictures` being set.
  pictures.reset();
  ShowWindow(main_window, SW_SHOW);
  ShowWindow(bin_window, SW_SHOW);
  SetForegroundWindow(main_window);
  SetFocus(main_window);
  // Shutdown stops this timer by the literal id 0, so a new value for kCaretTimer has to be
  // carried over there.
  SetTimer(main_window, kCaretTimer, kCaretBlink, nullptr);
  SetWaitCursor(false);
  return true;
}

// Each object is tested for a failed call and for a null pointer. What was made before a failure
// stays in its member until Shutdown releases it.
bool RoamerApp::MakeObjects() {
  if (FAILED(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR, raster.put_void())) || !raster)
    return false;
  if (FAILED(CoCreateInstance(CLSID_WMX, nullptr, CLSCTX_INPROC_SERVER, IID_IWMX, display.put_void())) || !display)
    return false;
  if (FAILED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager2,
                              pictures.put_void())) ||
      !pictures)
    return false;
  return SUCCEEDED(raster->Initialize());
}

bool RoamerApp::MakeMainWindow() {
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &MainProc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kProgramIcon));
  window_class.hIconSm = window_class.hIcon;
  window_class.lpszClassName = kMainClass;
  RegisterClassExA(&window_class);
  main_window = CreateWindowExA(0, kMainClass, kMainClass, WS_POPUP | WS_SYSMENU, settings.data.x, settings.data.y,
                                width, height, nullptr, nullptr, instance, nullptr);
  if (main_window == nullptr) return false;
  // From here on MainProc forwards to MainMessage, while most of the program is still unbuilt;
  // handlers can run before the skin, bin window or browser exists.
  SetWindowLongPtrA(main_window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The delete routines that the search's old results go through ask over this window, with
  // the program's own copy of their dialog.
  rvx::SetDeleteOwner(main_window);
  rvx::SetDeleteDialogModule(instance);
  return true;
}

bool RoamerApp::BuildSkin() {
  // The skin comes first: the strips are opened on its pieces, and its background width places the
  // system buttons.
  if (!skin.Build(pictures.get(), raster.get(), display.get())) return false;
  const int bw = skin.background_width();
  const ButtonStrip::Setup sys{"data\\sys.nib", bw - kSplitX - 76, 39, 16, 0, 0};
  const ButtonStrip::Setup nav{"data\\nav.nib", 22, 75, 0, 26, 0};
  const ButtonStrip::Setup stop{"data\\stop.nib", 22, 183, 0, 0, 1};
  if (!sys_strip.Open(sys, raster.get(), display.get(), &skin.piece(kTopRight)) ||
      !nav_strip.Open(nav, raster.get(), display.get(), &skin.piece(kTopLeft)) ||
      !stop_strip.Open(stop, raster.get(), display.get(), &skin.piece(kTopLeft)))
    return false;
  if (!path_line.Build(raster.get(), display.get())) return false;
  if (!scroll_bar.Build(pictures.get(), raster.get(), display.get())) return false;
  sys_strip.SetPieceOrigin(skin.piece_origin(kTopRight));
  // The stop strip is opened but not drawn here; StartSearch draws its cell when a search begins.
  for (int cell = 0; cell < sys_strip.cell_count(); ++cell) sys_strip.DrawCellTarget(cell);
  for (int cell = 0; cell < nav_strip.cell_count(); ++cell) nav_strip.DrawCellTarget(cell);
  HRGN region = MakeWindowRegion(width, height, skin.background_width(), skin.background_height());
  // After a successful SetWindowRgn the system owns the region, and it must not be deleted or used
  // again. Only a refused region is still ours to delete.
  if (region != nullptr && SetWindowRgn(main_window, region, TRUE) == 0) DeleteObject(region);
  return true;
}

bool RoamerApp::MakeBinWindow() {
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof window_class;
  // Without this style Windows sends the bin window no double-click messages.
  window_class.style = CS_DBLCLKS;
  window_class.lpfnWndProc = &BinProc;
  window_class.cbWndExtra = 4;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_class.lpszClassName = kBinClass;
  RegisterClassExA(&window_class);
  // The insets add up to 120 across and 102 down, so a main window of 640 by 480 gets a bin window
  // of 520 by 378 at (84, 80).
  bin_window = CreateWindowExA(0, kBinClass, kBinClass, WS_CHILD, kBinLeft, kBinTop, width - kBinLeft - kBinRightInset,
                               height - kBinTop - kBinBottomInset, main_window, nullptr, instance, nullptr);
  if (bin_window == nullptr) return false;
  DragAcceptFiles(bin_window, TRUE);
  SetWindowLongPtrA(bin_window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetTimer(bin_window, 0, kBinTick, nullptr);

  if (FAILED(CoCreateInstance(CLSID_BinBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IBinBrowser, browser.put_void())) ||
      !browser)
    return false;
  // The sink is attached before Create, SetFolder and the first scan, so that it is in place for
  // events these raise.
  browser->SetEventSink(&sink);
  RECT client{};
  GetClientRect(bin_window, &client);
  if (FAILED(browser->Create(bin_window, &client, start_folder.c_str(), 12))) return false;
  BinBrowserOptions options{};
  options.mask = BIN_OPT_FRAME;
  options.frameStyle = 1;
  browser->SetOptions(&options);
  browser->SetFlags(BIN_PICTURES_ONLY | BIN_SHORTCUT_MARKS | BIN_AUTO_REFLOW);
  browser->SetFolder(start_folder.c_str());
  // The result is ignored on purpose of flow: a start folder that cannot be scanned does not stop
  // start-up, as the fallback has already been taken inside.
  ScanOrGoBack();

  drop_target = RoamerDropTarget::Create(bin_window, browser.get());
  if (drop_target == nullptr) return false;
  // Shutdown's Release pairs with this AddRef. OLE holds a reference of its own from
  // RegisterDragDrop until RevokeDragDrop.
  drop_target->AddRef();
  if (FAILED(RegisterDragDrop(bin_window, drop_target))) return false;
  return true;
}

bool RoamerApp::ScanOrGoBack() {
  SetWaitCursor(true);
  const HRESULT scanned = browser->StartScan();
  SetWaitCursor(false);
  if (SUCCEEDED(scanned)) return true;
  // The browser has already moved to the folder that failed, so it steps back, and shown_path is
  // drawn again to replace whatever the path line holds. The caller still gets false.
  browser->Back();
  DrawPath(shown_path);
  ComposeAndPresent();
  return false;
}

int RoamerApp::RunLoop() {
  MSG message{};
  // GetMessageA gives 0 for WM_QUIT and -1 for an error; testing for more than 0 ends the loop on
  // both.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return message.message == WM_QUIT ? int(message.wParam) : 0;
}

void RoamerApp::Shutdown() {
  // The destructor calls Shutdown again after an explicit call, and this flag turns the second run
  // into nothing. It is never cleared, so an object cannot be started a second time.
  if (shut_down_) return;
  shut_down_ = true;
  // The thread uses this object and the main window, so it is told to stop and waited for before
  // anything is released.
  if (search_thread.joinable()) {
    stop_search = true;
    search_thread.join();
  }
  // The drop target goes before the bin window, which it points at.
  if (bin_window != nullptr) {
    RevokeDragDrop(bin_window);
    KillTimer(bin_window, 0);
  }
  if (drop_target != nullptr) drop_target->Release();
  drop_target = nullptr;
  // The sink is a member of this object, so the browser must forget it in case another reference
  // keeps the browser alive longer.
  if (browser) browser->SetEventSink(nullptr);
  browser.reset();
  if (bin_window != nullptr) {
    // Zeroing the slot first sends the messages of DestroyWindow to DefWindowProcA instead of
    // BinMessage. The main window below is handled the same way.
    SetWindowLongPtrA(bin_window, GWL_USERDATA, 0);
    DestroyWindow(bin_window);
  }
  bin_window = nullptr;
  // Strips, scroll bar, path line and skin were built from the raster and the display, so they go
  // before those two are released.
  sys_strip.Close();
  nav_strip.Close();
  stop_strip.Close();
  scroll_bar.Release();
  path_line.Release();
  skin.Release();
  settings.Save();
  if (main_window != nullptr) {
    KillTimer(main_window, 0);
    SetWindowLongPtrA(main_window, GWL_USERDATA, 0);
    DestroyWindow(main_window);
  }
  main_window = nullptr;
  display.reset();
  pictures.reset();
  raster.reset();
  if (lock_made_) DeleteCriticalSection(&lock);
  lock_made_ = false;
  RoamerApp* self = this;
  // Clears the global only if it still points at this object, so another instance that has started
  // since keeps its place.
  g_app.compare_exchange_strong(self, nullptr);
  // Last, because every COM pointer above must be released first. OLE is counted per thread, so
  // Shutdown has to run on the thread that ran Start.
  if (ole_started_) OleUninitialize();
  ole_started_ = false;
}

}  // namespace imageroamer
