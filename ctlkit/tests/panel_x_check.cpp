// A skinned panel (a background with rounded corners, a caption band, a close area and a sizing
// border) in a frameless top-level window on the SDL2 display under Xvfb, dragged and clicked
// with xdotool: the caption drag moves the window, the edge drag resizes it, the close area
// closes it. After a drag the X screen shows, inside the window's shape, the same pixels as the
// same script played on the headless desktop (whose picture the headless run saves).
// Arguments: the picture library, the step (move, resize or close), the output folder, then the
// headless picture for the X run. With NORV_DISPLAY=headless the program only saves its picture.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "control_fixture.h"
#include "ctlkit/classes.h"
#include "norv/desktop_test.h"
#include "norv/headless_twin.h"
#include "norv/register_server.h"
#include "norv/screen_check.h"
#include "panel/norv_panel.h"
#include "pixvert/ids.h"
#include "pixvert/image.h"
#include "rounded_shape.h"
#include "win/com.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/user_constants.h"

namespace {

using norv::run_program;
using norv::screen_check::pump_messages_until;

constexpr int kPictureWidth = 200, kPictureHeight = 120;
constexpr RECT kStart{100, 100, 360, 260};  // 260 x 160: the picture stretched by 60 x 40
constexpr RECT kCaption{0, 0, kPictureWidth, 28};
constexpr RECT kClose{176, 6, 194, 22};
constexpr POINT kCaptionPress{60, 14};   // window coordinates
constexpr POINT kEdgePress{257, 80};
constexpr POINT kClosePress{245, 14};    // the close area, moved right with the stretched picture

int Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

// Grey-blue with a darker caption band and a red close square.
COLORREF BackgroundColour(int x, int y) {
  if (x >= kClose.left && x < kClose.right && y >= kClose.top && y < kClose.bottom) return RGB(200, 40, 40);
  if (y < kCaption.bottom) return RGB(40, 60, 110 + x / 4);
  return RGB(150 + y / 4, 160, 170 + x / 8);
}

IPixvertImage* MakeBackground() {
  IPixvertImage* picture = nullptr;
  if (FAILED(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage,
                              reinterpret_cast<void**>(&picture))))
    return nullptr;
  SNorvBitMap* map = nullptr;
  if (FAILED(picture->Create(kPictureWidth, kPictureHeight, ctlkit::kBitmapRgb24)) ||
      FAILED(picture->GetSNorvBitMap(&map))) {
    picture->Release();
    return nullptr;
  }
  Dib pixels(reinterpret_cast<BITMAPINFO*>(map->header), map->bits);
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x) {
      const COLORREF c = BackgroundColour(x, y);
      BYTE* p = pixels.Row(y) + 3 * x;
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  return picture;
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

bool SameRect(HWND hwnd, const RECT& expected) {
  RECT now{};
  GetWindowRect(hwnd, &now);
  return EqualRect(&now, &expected) != FALSE;
}

constexpr int kSteps = 5;

// Presses at `from` (screen coordinates), moves by (dx, dy) in steps and lets go there. On the X
// server each step waits until the window stands where `placed(step)` says, so the window moves
// under the pointer between the steps, as it does under a hand.
template <class Placed>
bool Drag(bool headless, HWND host, POINT from, int dx, int dy, Placed placed) {
  auto at = [&](int step) { return POINT{from.x + dx * step / kSteps, from.y + dy * step / kSteps}; };
  if (headless) {
    norv::desktop::mouse_down(from.x, from.y);
    for (int step = 1; step <= kSteps; ++step) norv::desktop::mouse_move(at(step).x, at(step).y);
    norv::desktop::mouse_up(at(kSteps).x, at(kSteps).y);
    norv::desktop::mouse_move(5, 5);
    return true;
  }
  auto xdotool = [](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    return run_program(arguments);
  };
  if (!xdotool({"mousemove", std::to_string(from.x), std::to_string(from.y), "mousedown", "1"})) return false;
  pump_messages_until([&] { return GetCapture() != nullptr || !IsWindow(host); });
  for (int step = 1; step <= kSteps && GetCapture() == host; ++step) {
    if (!xdotool({"mousemove", std::to_string(at(step).x), std::to_string(at(step).y)})) return false;
    pump_messages_until([&] { return SameRect(host, placed(step)); });
  }
  return xdotool({"mouseup", "1", "mousemove", "5", "5"});
}

// Pixels inside the window's shape that differ between the X screen and the headless picture;
// -1 when a picture does not cover the window.
long Compare(HWND hwnd, const norv::desktop::Image& real, const norv::desktop::Image& headless) {
  RECT window{};
  GetWindowRect(hwnd, &window);
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  const bool shaped = GetWindowRgn(hwnd, shape) != ERROR;
  long differing = 0;
  for (int y = window.top; y < window.bottom; ++y)
    for (int x = window.left; x < window.right; ++x) {
      if (shaped && !PtInRegion(shape, x - window.left, y - window.top)) continue;
      if (x >= real.width || y >= real.height || x >= headless.width || y >= headless.height) {
        DeleteObject(shape);
        return -1;
      }
      if (real.at(x, y) == headless.at(x, y)) continue;
      if (differing++ == 0)
        std::fprintf(stderr, "first difference at (%d,%d): screen %06X, headless %06X\n", x, y, real.at(x, y),
                     headless.at(x, y));
    }
  DeleteObject(shape);
  return differing;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Fail("usage: ctlkit_panel_x_check PICTURE_LIBRARY move|resize|close FOLDER [HEADLESS_PNG]");
  const std::string step = argv[2];
  const std::filesystem::path folder = argv[3];
  std::filesystem::create_directories(folder);
  const bool headless = norv::headless_twin::is_twin();
  if (step != "move" && step != "resize" && step != "close") return Fail("the step is move, resize or close");
  if (FAILED(CoInitialize(nullptr)) || !norv::register_server(argv[1])) return Fail("no picture library");

  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = "PanelXHost";
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  if (RegisterClassA(&wc) == 0 || !ctlkit::RegisterControlWindowClass(nullptr)) return Fail("no window classes");
  HWND host = CreateWindowExA(0, "PanelXHost", "panel", WS_POPUP | WS_VISIBLE, kStart.left, kStart.top,
                              kStart.right - kStart.left, kStart.bottom - kStart.top, nullptr, nullptr, nullptr,
                              nullptr);
  INorvPanel* panel_interface = nullptr;
  ctlkit::CreateObjectByClass(CLSID_NorvPanel, IID_INorvPanel, reinterpret_cast<void**>(&panel_interface));
  IPixvertImage* background = MakeBackground();
  INorvRegion* shape = ctlkit::test::MakeRoundedRegion(kPictureWidth, kPictureHeight, 16);
  if (host == nullptr || panel_interface == nullptr || background == nullptr || shape == nullptr)
    return Fail("cannot make the panel");
  auto* panel = static_cast<ctlkit::NorvPanel*>(panel_interface);
  control_test::TestControl* control = control_test::TestControl::Make();
  panel->AddControl(control, 0);
  // Clear of the caption, the close area and the edges.
  ctlkit::PanelPositionInfo& place = panel->children().front()->position;
  place.entryFlags |= ctlkit::kEntryFixed;
  place.x = 30;
  place.y = 60;
  ctlkit::PanelProperties& properties = panel->properties();
  properties.sizingBorder = 8;
  properties.captionRect = kCaption;
  properties.closeRect = kClose;
  panel->SetLookRegion(0, shape);
  shape->Release();
  auto finish = [&](int status) {
    panel->RemoveFromWindow();
    control->Release();
    panel->Release();
    background->Release();
    if (IsWindow(host)) DestroyWindow(host);
    CoUninitialize();
    return status;
  };
  if (panel->PutInWindow(host, nullptr) != S_OK || panel->SetBackground(background) != S_OK)
    return finish(Fail("the panel does not go into the window"));
  panel->ApplyPanelRegion();
  norv::desktop::run_until_idle();
  if (!headless && !norv::screen_check::wait_for_own_window()) return finish(Fail("the window did not come"));

  POINT press{};
  int dx = 0, dy = 0;
  if (step == "move") {
    press = kCaptionPress, dx = 70, dy = 50;
  } else if (step == "resize") {
    press = kEdgePress, dx = 60;
  } else {
    press = kClosePress;
  }
  // Where the window stands after a step of the drag.
  auto placed = [&](int done) {
    RECT r = kStart;
    if (step == "move") OffsetRect(&r, dx * done / kSteps, dy * done / kSteps);
    if (step == "resize") r.right += dx * done / kSteps;
    return r;
  };
  const RECT expected = placed(kSteps);
  if (!Drag(headless, host, POINT{kStart.left + press.x, kStart.top + press.y}, dx, dy, placed))
    return finish(Fail("xdotool failed"));
  pump_messages_until([&] { return step == "close" ? !IsWindow(host) : SameRect(host, expected); });
  if (step == "close") {
    if (IsWindow(host)) return finish(Fail("the close area did not close the window"));
    return finish(0);
  }
  if (!SameRect(host, expected)) {
    RECT now{};
    GetWindowRect(host, &now);
    std::fprintf(stderr, "the window is at (%ld,%ld)-(%ld,%ld), expected (%ld,%ld)-(%ld,%ld)\n", long(now.left),
                 long(now.top), long(now.right), long(now.bottom), long(expected.left), long(expected.top),
                 long(expected.right), long(expected.bottom));
    return finish(1);
  }
  if (headless) return finish(norv::headless_twin::save_picture(folder / ("headless-" + step + ".png")) ? 0 : 1);

  norv::desktop::Image wanted;
  if (argc < 5 || !norv::headless_twin::load_picture(argv[4], &wanted)) {
    return finish(Fail("cannot read the headless picture"));
  }
  // The X server shows the window's last picture once SDL has caught up.
  const auto differing_in_window = [&](const norv::desktop::Image& real) { return Compare(host, real, wanted); };
  const long differing = norv::headless_twin::wait_for_picture(folder / ("screen-" + step + ".png"), differing_in_window);
  if (differing == -2) return finish(Fail("no screenshot"));
  std::fprintf(stderr, "%ld differing pixels\n", differing);
  return finish(differing == 0 ? 0 : 1);
}
