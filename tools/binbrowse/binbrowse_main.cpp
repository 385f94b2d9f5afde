// binbrowse: a host of binsrv2's browser control, as the snapshot pad hosts it: a 640 x 480
// window with a display window, the browser on a folder, Tick on a 50 ms timer, the pointer's
// messages handed to HandleMouse, files dragged in from other programs handed to the control's
// external drag through the window's OLE drop target, and the thread's
// "BR_ShrdMem_<process>_<thread>" record naming the window for the caption editor.
//
//   binbrowse FOLDER [--view K] [--picon WxH] [--flags HEX] [--sort KEY] [--exit-when-loaded]
//             [--click X,Y] [--drop X,Y [--drop-keys KEYS] --drop-file PATH...] [--shot FILE.png]
//
// FOLDER is a path of the layer ("D:\\pictures"). With --exit-when-loaded the program ends once
// the picons of the cells in view are loaded and shown, printing the number of items; --shot then
// writes the window as the layer shows it. --click clicks the window at X,Y once the picons are
// loaded: on the headless desktop by its own input, on an X screen with xdotool, so that the
// click comes the way a user's does. With --exit-when-loaded the program then ends only after
// the click is handled, printing also the number of selected items. --drop drags the files
// given by --drop-file (paths of this machine) in from outside onto X,Y once the picons are
// loaded and drops them there, with the keys held that --drop-keys names ("ctrl", "shift" or
// "ctrl+shift"); the effect the window answered (1 copy, 2 move, 4 link, 0 none) is printed
// after the other numbers.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "binsrv/bin_browser.h"
#include "binsrv/binsrv_ids.h"
#include "binsrv/key_window_record.h"
#include "browser/bin_picon_loader.h"
#include "browser/bin_item.h"
#include "browser_drop_target.h"
#include "com_object.h"
#include "com_session.h"
#include "frame/class_table.h"
#include "norv/desktop_test.h"
#include "picture_library.h"
#include "rvx/ibin_look.h"
#include "win/filemap.h"
#include "win/kernel.h"
#include "win/ole.h"
#include "win/process.h"
#include "win/thread.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kUsage = 2, kFailed = 1;
constexpr UINT_PTR kTickTimer = 1;

struct Options {
  std::string folder;
  LONG view = -1;
  LONG piconWidth = 0, piconHeight = 0;
  DWORD flags = 0;
  LONG sort = -1;
  bool exitWhenLoaded = false;
  std::string shot;
  bool click = false;
  LONG clickX = 0, clickY = 0;
  bool drop = false;
  LONG dropX = 0, dropY = 0;
  DWORD dropKeys = 0;
  std::vector<std::string> dropFiles;
};

IDisplayView* g_display = nullptr;
IBinBrowserControl* g_browser = nullptr;
bool g_exitWhenLoaded = false;
bool g_loaded = false;
bool g_click = false;
LONG g_clickX = 0, g_clickY = 0;
enum class ClickStep { kNone, kSent, kHandled } g_clickStep = ClickStep::kNone;
const Options* g_drop = nullptr;
DWORD g_dropEffect = DROPEFFECT_NONE;

int usage(const char* why) {
  std::fprintf(stderr,
               "binbrowse: %s\nusage: binbrowse FOLDER [--view K] [--picon WxH] [--flags HEX] [--sort KEY] "
               "[--exit-when-loaded] [--click X,Y] [--drop X,Y [--drop-keys KEYS] --drop-file PATH...] "
               "[--shot FILE.png]\n",
               why);
  return kUsage;
}

bool parse(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--view") {
      const char* v = value();
      if (v == nullptr) return false;
      options->view = std::atol(v);
    } else if (arg == "--picon") {
      const char* v = value();
      if (v == nullptr || std::sscanf(v, "%dx%d", &options->piconWidth, &options->piconHeight) != 2 ||
          options->piconWidth < 1 || options->piconHeight < 1 || options->piconWidth > 1024 || options->piconHeight > 1024)
        return false;
    } else if (arg == "--flags") {
      const char* v = value();
      if (v == nullptr) return false;
      options->flags = DWORD(std::strtoul(v, nullptr, 16));
    } else if (arg == "--sort") {
      const char* v = value();
      if (v == nullptr) return false;
      options->sort = std::atol(v);
    } else if (arg == "--exit-when-loaded") {
      options->exitWhenLoaded = true;
    } else if (arg == "--click") {
      const char* v = value();
      if (v == nullptr || std::sscanf(v, "%d,%d", &options->clickX, &options->clickY) != 2 || options->clickX < 0 ||
          options->clickY < 0 || options->clickX >= kWidth || options->clickY >= kHeight)
        return false;
      options->click = true;
    } else if (arg == "--drop") {
      const char* v = value();
      if (v == nullptr || std::sscanf(v, "%d,%d", &options->dropX, &options->dropY) != 2 || options->dropX < 0 ||
          options->dropY < 0 || options->dropX >= kWidth || options->dropY >= kHeight)
        return false;
      options->drop = true;
    } else if (arg == "--drop-keys") {
      const char* v = value();
      if (v == nullptr) return false;
      const std::string keys = v;
      if (keys == "ctrl") options->dropKeys = MK_CONTROL;
      else if (keys == "shift") options->dropKeys = MK_SHIFT;
      else if (keys == "ctrl+shift") options->dropKeys = MK_CONTROL | MK_SHIFT;
      else return false;
    } else if (arg == "--drop-file") {
      const char* v = value();
      if (v == nullptr) return false;
      options->dropFiles.emplace_back(v);
    } else if (arg == "--shot") {
      const char* v = value();
      if (v == nullptr) return false;
      options->shot = v;
    } else if (options->folder.empty() && arg[0] != '-') {
      options->folder = arg;
    } else {
      return false;
    }
  }
  return !options->folder.empty() && options->drop != options->dropFiles.empty();
}

// Every cell in view that may have a picon has it (or its loading failed).
bool picons_loaded() {
  IBinPiconLoader* loader = nullptr;
  if (g_browser->GetCurrentFolder(&loader) != S_OK) return false;
  auto* folder = static_cast<binsrv::BinPiconLoader*>(loader);
  bool loaded = true;
  folder->ForEach([&](binsrv::BinItem* item) {
    if (item->Has(binsrv::kItemInView) && !item->Has(binsrv::kItemHidden) && item->Has(binsrv::kItemPiconMayExist) &&
        item->Has(binsrv::kItemClassPicture))
      loaded = false;
  });
  loader->Release();
  return loaded;
}

LONG selected_items() {
  IBinPiconLoader* loader = nullptr;
  if (g_browser->GetCurrentFolder(&loader) != S_OK) return 0;
  LONG selected = 0;
  static_cast<binsrv::BinPiconLoader*>(loader)->ForEach([&](binsrv::BinItem* item) {
    if (item->Has(binsrv::kItemSelected)) ++selected;
  });
  loader->Release();
  return selected;
}

extern "C" char** environ;

// xdotool moves the X pointer and clicks, as a user does; true when it did.
bool xdotool_click(LONG x, LONG y) {
  std::string args[] = {"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"};
  char* argv[std::size(args) + 1] = {};
  for (std::size_t i = 0; i < std::size(args); ++i) argv[i] = args[i].data();
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The window sits at the screen's origin, so its points are the screen's.
void send_click() {
  const char* backend = std::getenv("NORV_DISPLAY");
  if (backend != nullptr && std::strcmp(backend, "headless") == 0) {
    norv::desktop::click(int(g_clickX), int(g_clickY));
  } else if (!xdotool_click(g_clickX, g_clickY)) {
    std::fprintf(stderr, "binbrowse: xdotool cannot click\n");
  }
}

// Drags the files in from outside the program, as another program's drag comes, and drops them.
void send_drop(const Options& drop) {
  const int x = int(drop.dropX), y = int(drop.dropY);
  norv::desktop::drag_enter(x, y, drop.dropFiles, MK_LBUTTON | drop.dropKeys);
  norv::desktop::drag_over(x, y, MK_LBUTTON | drop.dropKeys);
  g_dropEffect = norv::desktop::drag_drop(x, y, drop.dropKeys);
}

DWORD mouse_bits(WPARAM keys) {
  DWORD bits = 0;
  if ((keys & MK_SHIFT) != 0) bits |= 0x20;
  if ((keys & MK_CONTROL) != 0) bits |= 0x40;
  return bits;
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const LONG x = LONG(short(LOWORD(lparam))), y = LONG(short(HIWORD(lparam)));
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(hwnd, &paint);
      if (g_display != nullptr) {
        g_display->InvalidateRect(&paint.rcPaint);
        g_display->InvalidateWindowRect(&paint.rcPaint);
        g_display->Update();
      }
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_TIMER:
      if (g_browser != nullptr) {
        g_browser->Tick();
        if (!g_loaded && picons_loaded()) {
          g_loaded = true;
          g_display->Update();
          if (g_drop != nullptr) send_drop(*g_drop);
          if (g_click) {
            g_clickStep = ClickStep::kSent;
            send_click();
          }
        }
        if (g_exitWhenLoaded && g_loaded && (!g_click || g_clickStep == ClickStep::kHandled)) {
          g_display->Update();
          PostQuitMessage(0);
        }
      }
      return 0;
    case WM_LBUTTONDOWN: g_browser->HandleMouse(x, y, 0x01 | mouse_bits(wparam)); return 0;
    case WM_LBUTTONUP:
      g_browser->HandleMouse(x, y, 0x05 | mouse_bits(wparam));
      if (g_clickStep == ClickStep::kSent) g_clickStep = ClickStep::kHandled;
      return 0;
    case WM_LBUTTONDBLCLK: g_browser->HandleMouse(x, y, 0x09 | mouse_bits(wparam)); return 0;
    case WM_RBUTTONDOWN: g_browser->HandleMouse(x, y, 0x02 | mouse_bits(wparam)); return 0;
    case WM_RBUTTONUP: g_browser->HandleMouse(x, y, 0x06 | mouse_bits(wparam)); return 0;
    case WM_MOUSEMOVE: g_browser->HandleMouse(x, y, mouse_bits(wparam)); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) return usage("bad arguments");
  toolkit::ComSession com;
  const bool ole = SUCCEEDED(OleInitialize(nullptr));
  toolkit::RegisterPictureLibrary();
  toolkit::Held<IUnknown> look;
  toolkit::CreateRegistering(CLSID_BinLook, IID_IUnknown, "binlook.dll", look.out());

  WNDCLASSA kind{};
  kind.style = CS_DBLCLKS;
  kind.lpfnWndProc = &window_proc;
  kind.lpszClassName = "BinBrowse";
  RegisterClassA(&kind);
  const HWND window = CreateWindowExA(0, "BinBrowse", "binbrowse", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                      nullptr, nullptr, nullptr);
  if (window == nullptr) return usage("no window");
  const HANDLE published = binsrv::PublishKeyWindow(window);

  if (binsrv::CreateObjectByClsid(CLSID_DisplayWindow, IID_IDisplayView, reinterpret_cast<void**>(&g_display)) != S_OK)
    return usage("no display window");
  IDisplayWindow* binding = nullptr;
  g_display->QueryInterface(IID_IDisplayWindow, reinterpret_cast<void**>(&binding));
  const HRESULT bound = binding != nullptr ? binding->Initialize(window, 0, nullptr, 0, kWidth, kHeight) : E_FAIL;
  if (binding != nullptr) binding->Release();
  if (FAILED(bound)) return usage("the display window does not bind");

  int status = 0;
  const RECT rect{0, 0, kWidth, kHeight};
  if (binsrv::CreateObjectByClsid(CLSID_BinBrowserControl, IID_IBinBrowserControl, reinterpret_cast<void**>(&g_browser)) !=
      S_OK) {
    std::fprintf(stderr, "binbrowse: no browser control\n");
    return kFailed;
  }
  if (const HRESULT hr = g_browser->Init(g_display, &rect, nullptr); FAILED(hr)) {
    std::fprintf(stderr, "binbrowse: Init %08lX\n", static_cast<unsigned long>(hr));
    return kFailed;
  }
  g_browser->SetRect(&rect);
  g_browser->SetFlags(options.flags, 0);
  BinBrowserSettings settings{};
  if (options.piconWidth > 0) {
    settings.mask |= BIN_SET_PICON_SIZE;
    settings.piconWidth = options.piconWidth;
    settings.piconHeight = options.piconHeight;
  }
  if (options.sort >= 0) {
    settings.mask |= BIN_SET_SORT_KEY;
    settings.sortKey = options.sort;
  }
  g_browser->SetSettings(&settings);

  INamespaceFolder* drives = nullptr;
  INamespaceFolder* node = nullptr;
  if (binsrv::CreateObjectByClsid(CLSID_FolderNode, IID_INamespaceFolder, reinterpret_cast<void**>(&drives)) != S_OK ||
      drives->OpenChild(&node, options.folder.c_str()) != S_OK) {
    std::fprintf(stderr, "binbrowse: no folder %s\n", options.folder.c_str());
    status = kFailed;
  }
  if (drives != nullptr) drives->Release();
  if (status == 0 && g_browser->OpenChild(node) != S_OK) {
    std::fprintf(stderr, "binbrowse: %s cannot be read\n", options.folder.c_str());
    status = kFailed;
  }
  // The control only stores a view kind given before a folder is open: the kind asked for takes
  // over from the folder's own view once the folder is open.
  if (status == 0 && options.view >= 0) {
    BinBrowserSettings view{};
    view.mask = BIN_SET_VIEW_KIND;
    view.viewKind = options.view;
    if (FAILED(g_browser->SetSettings(&view))) {
      std::fprintf(stderr, "binbrowse: view %ld cannot be shown\n", static_cast<long>(options.view));
      status = kFailed;
    }
  }
  if (status == 0 && g_browser->Rescan() != S_OK) {
    std::fprintf(stderr, "binbrowse: %s cannot be read\n", options.folder.c_str());
    status = kFailed;
  }
  if (node != nullptr) node->Release();

  auto* dropTarget = new binbrowse::BrowserDropTarget(window, g_browser);
  if (status == 0 && FAILED(RegisterDragDrop(window, dropTarget))) {
    std::fprintf(stderr, "binbrowse: the window takes no drops\n");
    status = kFailed;
  }
  if (status == 0) {
    if (options.drop) g_drop = &options;
    g_exitWhenLoaded = options.exitWhenLoaded;
    g_click = options.click;
    g_clickX = options.clickX;
    g_clickY = options.clickY;
    SetTimer(window, kTickTimer, 50, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    KillTimer(window, kTickTimer);
    BinBrowserState state{};
    g_browser->GetState(&state);
    if (options.exitWhenLoaded) std::printf("%ld\n", static_cast<long>(state.items));
    if (options.exitWhenLoaded && options.click) std::printf("%ld\n", static_cast<long>(selected_items()));
    if (options.drop) {
      std::printf("%lu\n", static_cast<unsigned long>(g_dropEffect));
      if (FAILED(dropTarget->last_drop_result()))
        std::fprintf(stderr, "binbrowse: the drop failed: %08lX\n",
                     static_cast<unsigned long>(static_cast<std::uint32_t>(dropTarget->last_drop_result())));
    }
    if (!options.shot.empty() && !norv::desktop::save_png(norv::desktop::capture_window(window), options.shot)) {
      std::fprintf(stderr, "binbrowse: %s cannot be written\n", options.shot.c_str());
      status = kFailed;
    }
  }
  RevokeDragDrop(window);
  dropTarget->Release();
  g_browser->Release();
  g_display->Release();
  if (published != nullptr) CloseHandle(published);
  DestroyWindow(window);
  if (ole) OleUninitialize();
  return status;
}
