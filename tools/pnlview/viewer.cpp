// The viewer's window: a frameless top-level window whose own procedure only closes it on
// Escape and ends the run when it goes; everything else is the panel's.
#include "viewer.h"

#include <cstdlib>
#include <stdexcept>

#include "ctlkit/panel_file.h"
#include "dump.h"
#include "pictures.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/user_constants.h"

namespace pnlview {
namespace {

// Puts a compiled panel into a popup window and runs its messages. The constructor follows a fixed
// order: make the panel, create the window, let the panel load its file there, then apply look and
// size, which need the loaded file, and show the window last. Destroying the window posts a quit
// message to the thread, which outlives the window, so both loops and the destructor deal with it.
// The window can vanish during any dispatch, so later methods go through window() rather than the
// stored handle.
constexpr char kWindowClass[] = "NorvPanelViewer";
// The size the window starts at, before the panel file tells the background's.
constexpr SIZE kStartSize{320, 240};

LRESULT CALLBACK ViewerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_KEYDOWN:
      if (wparam == VK_ESCAPE) {
        // WM_DESTROY reaches this same procedure before DestroyWindow returns, so the quit message
        // is already posted by then.
        DestroyWindow(hwnd);
        return 0;
      }
      break;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: break;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

void RegisterWindowClass() {
  WNDCLASSA wc{};
  // A class can be registered only once per process, so a second viewer finds it here and goes on.
  if (GetClassInfoA(GetModuleHandleA(nullptr), kWindowClass, &wc)) return;
  wc.lpfnWndProc = ViewerProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClass;
  if (RegisterClassA(&wc) == 0) throw std::runtime_error("the viewer's window class cannot be registered");
}

// The size of the panel's background, or none without one.
std::optional<SIZE> BackgroundSize(INorvPanel* panel) {
  const std::optional<ctlkit::PanelDesign> design = ctlkit::PanelDesign::Of(panel);
  if (!design) return std::nullopt;
  panelkit::PictureRef background;
  if (IPixvertImage* picture = design->background_picture()) {
    // The design keeps its own reference, and background releases the one it holds, so it needs
    // one more.
    picture->AddRef();
    background.reset(picture);
  } else if (INorvBitmap* bitmap = design->background_bitmap()) {
    bitmap->GetPicture(background.put());
  }
  SNorvBitMap* map = nullptr;
  if (!background || FAILED(background->GetSNorvBitMap(&map)) || map == nullptr || map->header == nullptr)
    return std::nullopt;
  // A top-down bitmap has a negative height: -80 means 80 rows.
  return SIZE{map->header->biWidth, std::abs(map->header->biHeight)};
}

}  // namespace

PanelViewer::PanelViewer(const ViewOptions& options)
    : panel_(panelkit::PanelForFile(options.file, options.classes)) {
  RegisterWindowClass();
  const SIZE start = options.size.value_or(kStartSize);
  // ViewOptions can be filled by code that did no checking of its own, so the size is tested here
  // too.
  if (start.cx <= 0 || start.cy <= 0) throw std::runtime_error("the window's size must be at least 1 x 1");
  // WS_POPUP has neither caption nor border, so the client area is as large as the window and the
  // sizes given are those of the picture.
  window_ = CreateWindowExA(0, kWindowClass, options.file.filename().string().c_str(), WS_POPUP,
                            (GetSystemMetrics(SM_CXSCREEN) - start.cx) / 2, (GetSystemMetrics(SM_CYSCREEN) - start.cy) / 2,
                            start.cx, start.cy, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (window_ == nullptr) throw std::runtime_error("the viewer's window cannot be made");
  // The panel loads its file as it goes into the window.
  const std::string file = options.file.string();
  const HRESULT placed = panel_->PutInWindow(window_, file.c_str());
  if (FAILED(placed)) {
    // The destructor does not run for a constructor that throws, so each failure from here on must
    // destroy the window itself.
    DestroyWindow(window_);
    window_ = nullptr;
    throw std::runtime_error(file + ": the panel does not go into a window");
  }
  if (options.look) {
    // The look number travels in the pointer argument itself; it is not the address of a long.
    if (FAILED(panel_->SetPanelValue(ctlkit::kPanelValueLook, 0, reinterpret_cast<void*>(LONG_PTR(*options.look))))) {
      DestroyWindow(window_);
      window_ = nullptr;
      throw std::runtime_error("the panel has no look " + std::to_string(*options.look));
    }
  }
  if (!options.size) {
    // Without a readable background the window keeps kStartSize.
    if (const std::optional<SIZE> background = BackgroundSize(panel_.get())) {
      SetWindowPos(window_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - background->cx) / 2,
                   (GetSystemMetrics(SM_CYSCREEN) - background->cy) / 2, background->cx, background->cy, SWP_NOZORDER);
    }
  }
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  SetFocus(window_);
  UpdateWindow(window_);
}

PanelViewer::~PanelViewer() {
  // After Escape or the close area window() is null, so nothing is destroyed twice.
  if (HWND hwnd = window()) DestroyWindow(hwnd);
  // The quit message of the window's end is not for whoever runs a loop next.
  MSG msg;
  PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// ViewerProc does not clear window_, so a closed window is recognized by its handle no longer
// being valid.
HWND PanelViewer::window() const { return window_ != nullptr && IsWindow(window_) ? window_ : nullptr; }

void PanelViewer::RunUntilClosed() {
  MSG msg;
  // The window is tested first because GetMessageA would wait on an empty queue. It returns 0 for
  // the quit message and -1 on an error, and both end the loop.
  while (window() != nullptr && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void PanelViewer::RunUntilIdle() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PeekMessageA removes the quit message like any other, so it is posted again, with its exit
      // code, for a later loop. Without the break this loop would keep fetching it.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

Dib PanelViewer::Picture() const {
  HWND hwnd = window();
  if (hwnd == nullptr) throw std::runtime_error("the window was closed");
  RECT client{};
  // A client rectangle starts at 0, 0, so right and bottom are the width and height.
  GetClientRect(hwnd, &client);
  Dib picture(client.right, client.bottom);
  if (picture.IsEmpty()) throw std::runtime_error("no memory for the window's picture");
  HDC dc = GetDC(hwnd);
  // This copies what is already painted; call RunUntilIdle first so that waiting paints are
  // included.
  picture.GetFromDC(dc, 0, 0, client.right, client.bottom);
  ReleaseDC(hwnd, dc);
  return picture;
}

void SavePicture(const Dib& picture, const std::filesystem::path& file) {
  panelkit::SavePng(panelkit::PictureOfDib(picture).get(), file);
}

}  // namespace pnlview
