// FotrixHost on the SDL2 display of a real X server (under Xvfb), as a person runs it after an
// install, with the simulated camera looking at a scene that ImageMagick drew: the frame opens
// on its main page, Space snaps and shows the picture full screen, Return dismisses it, S opens
// Save As where a path is typed, and the saved bitmap is the scene at 640 x 480 (ImageMagick's
// identify, and a PSNR against the scene that ImageMagick resized); Preview shows the preview
// page; on the Adjust page the tab labels read their values, a drag of the saturation slider
// shows its new value, and the rotation choice's popup still takes a click after that drag
// (Left 90 Degrees); Quit ends the program with status 0 and the control's properties kept.
// The same steps run first on the headless desktop, in this process, with the control hosted as
// FotrixHost hosts it: the desktop where the frame is, on the main and the preview page, is what
// the X screen must show there.
// Arguments: a work folder, the folder of the built programs, and for the X run the headless
// run's work folder. With NORV_DISPLAY=headless the check runs the headless steps.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fotrix/fotrix_ids.h"
#include "norv/desktop_test.h"
#include "norv/headless_twin.h"
#include "norv/run_program.h"
#include "norv/screen_check.h"
#include "olecontrol/control_site.h"
#include "win/com.h"
#include "win/module.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;
using norv::desktop::Image;

// A bound for a busy machine, never a measurement.
constexpr double kPatience = 120;
// Quit on the panel, from the frame's top-left corner, and the Adjust page's controls.
constexpr POINT kQuitButton{611, 20};
constexpr POINT kAdjustButton{272, 20};
// The saturation slider's knob at 0, and how far it is dragged to the right.
constexpr POINT kSaturationKnob{530, 94};
constexpr int kSaturationDrag = 38;
// The rotation choice; its popup puts the first item under the pointer, one row per 22 pixels.
constexpr POINT kRotationChoice{162, 316};
constexpr int kPopupRow = 22;
constexpr char kPopupTitle[] = "^NORVPOPUP$";
// The status field, where a value shows for a second before the status graphic comes back.
constexpr RECT kStatusField{312, 10, 532, 50};
// The full-screen picture's window as X names it.
constexpr char kFullScreenTitle[] = "^Fotrix Full Screen$";
// The strip along the top of every page, above its buttons, and its colour.
constexpr RECT kTopStrip{22, 2, 612, 5};
constexpr std::uint32_t kStripColour = 0x3F6A8C;
// How often a key is pressed again while the full-screen picture ignores keys.
constexpr DWORD kKeyRepeatMs = 500;
// The frame's rounded corners show what lies beneath on X; the pictures are compared inside.
constexpr int kCornerInset = 16;
// A display may round a colour by a small step per channel; the count of pixels beyond that
// must stay under a thousandth of the compared area.
constexpr int kChannelStep = 8;
// The saved picture against the scene.
constexpr double kLeastPsnr = 20;

int fail(const std::string& message) {
  std::fprintf(stderr, "fotrix_host_x_check: %s\n", message.c_str());
  return 1;
}

struct Install {
  fs::path folder, bin, root, scene, saved;
};

// The control's keys and servers, as the build's registration step leaves them, and the scene.
bool Prepare(Install& install) {
  install.root = install.folder / "root";
  install.scene = install.folder / "scene.ppm";
  install.saved = install.folder / "Snapped.bmp";
  fs::create_directories(install.root);
  setenv("NORV_ROOT", install.root.c_str(), 1);
  if (!norv::run_program({(install.bin / "regtool").string(), "load", (install.bin / "fotrix-keys.txt").string()}))
    return fail("cannot load the capture control's keys") == 0;
  for (const char* server : {"pixvert2.so", "ctlkit2.so", "fotrixp.so", "fotrix.so", "ftxthp.so"})
    if (!norv::run_program({(install.bin / "regsvr32").string(), "/s", (install.bin / server).string()}))
      return fail(std::string("cannot register ") + server) == 0;
  // Large shapes over a gradient: what a camera may blur a little, and a PSNR still tells apart.
  if (!norv::run_program({"convert", "-size", "640x480", "gradient:yellow-navy", "-fill", "red", "-draw",
                          "circle 200,240 200,120", "-fill", "green", "-draw", "rectangle 380,80 600,300",
                          install.scene.string()}))
    return fail("ImageMagick could not draw the scene") == 0;
  setenv("NORV_PARPORT", ("sim:scene=" + install.scene.string()).c_str(), 1);
  return true;
}

bool Near(std::uint32_t a, std::uint32_t b, int step) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > step) return false;
  return true;
}

// The share of a rectangle of `image` at (x, y) near the strip's colour.
double StripShare(const Image& image, int x, int y) {
  long near = 0, all = 0;
  for (int row = y + kTopStrip.top; row < y + kTopStrip.bottom; ++row)
    for (int column = x + kTopStrip.left; column < x + kTopStrip.right; ++column, ++all)
      if (column >= 0 && row >= 0 && column < image.width && row < image.height)
        near += Near(image.at(column, row), kStripColour, 26) ? 1 : 0;
  return all == 0 ? 0 : double(near) / double(all);
}

// A page of the frame as the headless run saw it, and where on it the camera's live picture sits
// (empty when none shows): a live picture carries the camera's noise, so it is compared by what
// it shows rather than pixel by pixel.
struct Page {
  Image picture;
  RECT live{};
};

bool Inside(const RECT& rect, int x, int y) { return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom; }

// Whether the rectangle of the picture holds the scene's red circle, as the live preview shows it.
bool ShowsTheScene(const Image& picture, const RECT& rect) {
  long red = 0;
  for (int y = std::max(0, int(rect.top)); y < std::min(picture.height, int(rect.bottom)); ++y)
    for (int x = std::max(0, int(rect.left)); x < std::min(picture.width, int(rect.right)); ++x)
      red += Near(picture.at(x, y), 0xFF0000, 80) ? 1 : 0;
  return red > 500;
}

// Pixels of the page, inside the frame's corners and outside its live picture, that differ on
// the screen at (x, y); -1 when the screen does not hold the frame there.
long Differing(const Image& screen, int x, int y, const Page& page) {
  const Image& frame = page.picture;
  if (x < 0 || y < 0 || x + frame.width > screen.width || y + frame.height > screen.height) return -1;
  long differing = 0;
  for (int row = kCornerInset; row < frame.height - kCornerInset; ++row)
    for (int column = kCornerInset; column < frame.width - kCornerInset; ++column)
      if (!Inside(page.live, column, row))
        differing += Near(screen.at(x + column, y + row), frame.at(column, row), kChannelStep) ? 0 : 1;
  return differing;
}

long Allowed(const Page& page) {
  return long(page.picture.width - 2 * kCornerInset) * long(page.picture.height - 2 * kCornerInset) / 1000;
}

bool SavePage(const Page& page, const fs::path& picture) {
  FILE* file = std::fopen((picture.string() + ".live").c_str(), "w");
  if (file == nullptr) return false;
  std::fprintf(file, "%d %d %d %d\n", int(page.live.left), int(page.live.top), int(page.live.right),
               int(page.live.bottom));
  return std::fclose(file) == 0 && norv::desktop::save_png(page.picture, picture);
}

bool LoadPage(const fs::path& picture, Page* page) {
  FILE* file = std::fopen((picture.string() + ".live").c_str(), "r");
  if (file == nullptr) return false;
  int left = 0, top = 0, right = 0, bottom = 0;
  const bool read = std::fscanf(file, "%d %d %d %d", &left, &top, &right, &bottom) == 4;
  std::fclose(file);
  page->live = RECT{left, top, right, bottom};
  return read && norv::desktop::load_png(picture, &page->picture);
}

// ---- The headless run -------------------------------------------------------------------------

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

HWND FindShown(const char* window_class) {
  HWND window = FindWindowA(window_class, nullptr);
  return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

bool PumpUntil(const std::function<bool()>& done) {
  return norv::screen_check::pump_messages_until(done, DWORD(kPatience * 1000));
}

// The desktop where the frame is: the frame with whatever of the program's own lies over it, as
// the X screen shows it there.
Image FrameOnDesktop(HWND frame) {
  RECT rect{};
  GetWindowRect(frame, &rect);
  const Image desktop = norv::desktop::capture_desktop();
  Image part;
  part.width = rect.right - rect.left;
  part.height = rect.bottom - rect.top;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      part.pixels.push_back(x >= 0 && y >= 0 && x < desktop.width && y < desktop.height ? desktop.at(x, y) : 0);
  return part;
}

// The frame's page once it stays the same for a while: the main page once it shows the strip of
// its pages, a page with a live picture (which never stays the same) once that shows the scene.
// (The picture viewer, which opens with a picture over part of the frame, may hide the strip.)
bool SteadyPage(HWND frame, Page* page) {
  Image last;
  int same = 0;
  return PumpUntil([&] {
    Image now = FrameOnDesktop(frame);
    bool equal = now.pixels.size() == last.pixels.size();
    for (int y = 0; equal && y < now.height; ++y)
      for (int x = 0; equal && x < now.width; ++x) equal = Inside(page->live, x, y) || now.at(x, y) == last.at(x, y);
    const bool shown = IsRectEmpty(&page->live) ? StripShare(now, 0, 0) > 0.8 : ShowsTheScene(now, page->live);
    same = shown && equal ? same + 1 : 0;
    last = std::move(now);
    if (same < 5) return false;
    page->picture = last;
    return true;
  });
}

// Where the status view, which shows the camera's live picture, sits on the frame.
RECT LivePicture(HWND frame) {
  HWND status = nullptr;
  EnumChildWindows(frame, [](HWND child, LPARAM found) -> BOOL {
    char name[32] = {};
    GetClassNameA(child, name, sizeof name);
    if (std::strcmp(name, "FotrixStatusView") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }, reinterpret_cast<LPARAM>(&status));
  RECT view{}, outer{};
  if (status == nullptr || !GetWindowRect(status, &view)) return RECT{};
  GetWindowRect(frame, &outer);
  OffsetRect(&view, -outer.left, -outer.top);
  return view;
}

void ClickOnFrame(HWND frame, POINT at) {
  RECT rect{};
  GetWindowRect(frame, &rect);
  norv::desktop::click(rect.left + at.x, rect.top + at.y);
}

// Where the power preview, which shows the last snap, sits on the frame: the frame's child
// under the middle of the Adjust page's picture area.
RECT PowerPreviewPicture(HWND frame) {
  RECT outer{};
  GetWindowRect(frame, &outer);
  POINT inside{120, 170};
  HWND child = ChildWindowFromPoint(frame, inside);
  RECT view{};
  if (child == nullptr || child == frame || !GetWindowRect(child, &view)) return RECT{};
  OffsetRect(&view, -outer.left, -outer.top);
  return view;
}

// The drag of the saturation slider's knob, in the steps the X run takes too.
void DragSaturation(HWND frame) {
  RECT rect{};
  GetWindowRect(frame, &rect);
  const int x = rect.left + kSaturationKnob.x, y = rect.top + kSaturationKnob.y;
  norv::desktop::mouse_down(x, y);
  norv::desktop::mouse_move(x + kSaturationDrag / 2, y);
  norv::desktop::mouse_move(x + kSaturationDrag, y);
  norv::desktop::mouse_up(x + kSaturationDrag, y);
  norv::desktop::run_until_idle();
}

// Opens the rotation choice's popup and clicks its second item, as the pointer does: in the
// popup's own loop the pointer moves onto the item and clicks it.
bool ChooseSecondRotation(HWND frame) {
  RECT rect{};
  GetWindowRect(frame, &rect);
  const POINT item{rect.left + kRotationChoice.x, rect.top + kRotationChoice.y + kPopupRow};
  bool clicked = false;
  norv::desktop::set_idle_hook([&](const norv::desktop::IdleLoop& loop) {
    if (clicked || loop.depth < 1 || GetCapture() == nullptr) return;
    clicked = true;
    norv::desktop::mouse_move(item.x, item.y);
    norv::desktop::click(item.x, item.y);
  });
  ClickOnFrame(frame, kRotationChoice);
  norv::desktop::run_until_idle();
  norv::desktop::set_idle_hook(nullptr);
  return clicked;
}

int Headless(const Install& install) {
  if (FAILED(CoInitialize(nullptr))) return fail("no COM");
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = &HostWindowProc;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  window_class.lpszClassName = "FotrixHostWindow";
  RegisterClassA(&window_class);
  HWND host = CreateWindowExA(0, "FotrixHostWindow", "FotrixHost", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                              CW_USEDEFAULT, 200, 180, nullptr, nullptr, window_class.hInstance, nullptr);
  int status = 0;
  {
    ControlSite site(host, {10, 10, 170, 130});
    if (FAILED(site.create(CLSID_Fotrix)) || FAILED(site.init_new()) || FAILED(site.activate()) ||
        !site.call("ShowUI", {Value(true)}).as_bool())
      return fail("the capture control does not show its UI");
    HWND frame = FindShown("FotrixUI");
    Page main, preview;
    if (frame == nullptr || !SteadyPage(frame, &main)) return fail("the frame does not show its main page");

    norv::desktop::key_press(VK_SPACE);
    if (!PumpUntil([] { return FindShown("FotrixFullScreen") != nullptr; }))
      return fail("Space did not show the picture full screen");
    // Until the picture's last line is in, a key leaves it: Return is pressed again until it goes.
    DWORD pressed = 0;
    const bool dismissed = PumpUntil([&] {
      if (FindShown("FotrixFullScreen") == nullptr && FindShown("FotrixUI") != nullptr) return true;
      if (GetTickCount() - pressed >= kKeyRepeatMs) {
        norv::desktop::key_press(VK_RETURN);
        pressed = GetTickCount();
      }
      return false;
    });
    if (!dismissed) return fail("Return did not take the picture away");

    norv::desktop::set_modal_dialog_hook(
        [&](HWND dialog) { norv::desktop::answer_file_dialog(dialog, install.saved.string()); });
    norv::desktop::key_press('S');
    const bool saved = PumpUntil([&] { return fs::exists(install.saved); });
    norv::desktop::set_modal_dialog_hook({});
    if (!saved) return fail("S saved no picture");

    norv::desktop::key_press('P');
    preview.live = LivePicture(frame);
    if (IsRectEmpty(&preview.live) || !SteadyPage(frame, &preview)) {
      norv::desktop::save_png(FrameOnDesktop(frame), install.folder / "no_preview.png");
      return fail("the frame does not show the preview of the scene (see no_preview.png)");
    }
    Page adjust, adjusted;
    ClickOnFrame(frame, kAdjustButton);
    norv::desktop::run_until_idle();
    adjust.live = adjusted.live = PowerPreviewPicture(frame);
    if (IsRectEmpty(&adjust.live) || !SteadyPage(frame, &adjust)) return fail("the frame does not show the Adjust page");
    DragSaturation(frame);
    if (!ChooseSecondRotation(frame)) return fail("the rotation choice opened no popup");
    // The dragged value shows in the status field for a second; the page is taken once the
    // status graphic is back, as the X run will see it.
    const bool graphic_back = PumpUntil([&] {
      const Image now = FrameOnDesktop(frame);
      for (int y = kStatusField.top; y < kStatusField.bottom; ++y)
        for (int x = kStatusField.left; x < kStatusField.right; ++x)
          if (now.at(x, y) != adjust.picture.at(x, y)) return false;
      return true;
    });
    if (!graphic_back) return fail("the status graphic did not come back after the drag");
    if (!SteadyPage(frame, &adjusted)) return fail("the Adjust page does not settle after the drag and the choice");
    if (!SavePage(main, install.folder / "main.png") || !SavePage(preview, install.folder / "preview.png") ||
        !SavePage(adjust, install.folder / "adjust.png") || !SavePage(adjusted, install.folder / "adjusted.png"))
      status = fail("cannot write the headless pictures");
    ClickOnFrame(frame, kQuitButton);
    PumpUntil([] { return FindShown("FotrixUI") == nullptr; });
    site.close();
  }
  DestroyWindow(host);
  CoUninitialize();
  return status;
}

// ---- The X run --------------------------------------------------------------------------------

bool Screenshot(const fs::path& shot, Image* screen) {
  return norv::run_program({"import", "-window", "root", shot.string()}) && norv::desktop::load_png(shot, screen);
}

// Where the frame's page sits on the screen: centred, give or take the rounding of its border;
// the place near the centre where the fewest pixels differ.
POINT FramePlace(const Image& screen, const Page& frame, long* differing = nullptr) {
  const POINT centre{(screen.width - frame.picture.width) / 2, (screen.height - frame.picture.height) / 2};
  POINT best = centre;
  long fewest = -1;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const long count = Differing(screen, centre.x + dx, centre.y + dy, frame);
      if (count >= 0 && (fewest < 0 || count < fewest)) {
        fewest = count;
        best = POINT{centre.x + dx, centre.y + dy};
      }
    }
  if (differing != nullptr) *differing = fewest;
  return best;
}

// Waits until the screen shows the frame's page, its live picture showing the scene; the last
// count of differing pixels (-1 while the live picture shows something else).
long WaitForFrame(const fs::path& shot, const Page& page) {
  long differing = -1;
  norv::wait_until(kPatience, [&] {
    Image screen;
    if (!Screenshot(shot, &screen)) return false;
    const POINT at = FramePlace(screen, page, &differing);
    RECT live = page.live;
    OffsetRect(&live, at.x, at.y);
    if (!IsRectEmpty(&live) && !ShowsTheScene(screen, live)) differing = -1;
    return differing >= 0 && differing <= Allowed(page);
  });
  return differing;
}

bool Keys(std::vector<std::string> keys) {
  std::vector<std::string> command{"xdotool", "key", "--delay", "100"};
  command.insert(command.end(), keys.begin(), keys.end());
  return norv::run_program(command);
}

bool ClickAt(POINT frame_at, POINT at) {
  return norv::run_program({"xdotool", "mousemove", std::to_string(frame_at.x + at.x), std::to_string(frame_at.y + at.y),
                            "sleep", "0.2", "click", "1"});
}

bool Drag(POINT frame_at, POINT at, int by) {
  const std::string x = std::to_string(frame_at.x + at.x), y = std::to_string(frame_at.y + at.y);
  return norv::run_program({"xdotool", "mousemove", x, y, "sleep", "0.2", "mousedown", "1", "sleep", "0.2", "mousemove",
                            std::to_string(frame_at.x + at.x + by / 2), y, "sleep", "0.2", "mousemove",
                            std::to_string(frame_at.x + at.x + by), y, "sleep", "0.2", "mouseup", "1"});
}

int OnX(const Install& install, const fs::path& headless, pid_t* pid) {
  Page main, preview, adjust, adjusted;
  if (!LoadPage(headless / "main.png", &main) || !LoadPage(headless / "preview.png", &preview) ||
      !LoadPage(headless / "adjust.png", &adjust) || !LoadPage(headless / "adjusted.png", &adjusted))
    return fail("cannot read the headless pictures");
  std::string path = (install.bin / "FotrixHost").string();
  char* argv[] = {path.data(), nullptr};
  if (posix_spawn(pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return fail("cannot start FotrixHost");

  const fs::path shot = install.folder / "screen.png";
  long differing = WaitForFrame(shot, main);
  if (differing < 0 || differing > Allowed(main))
    return fail("the main page differs from the headless picture in " + std::to_string(differing) + " pixels (see " +
                shot.string() + ")");
  Image screen;
  if (!Screenshot(shot, &screen)) return fail("no screenshot");
  const POINT frame_at = FramePlace(screen, main);

  // The picture covers the screen until a key dismisses it.
  const auto full_screen_shown = [] {
    return norv::run_program({"xdotool", "search", "--onlyvisible", "--name", kFullScreenTitle});
  };
  if (!Keys({"space"})) return fail("xdotool could not press Space");
  if (!norv::wait_until(kPatience, full_screen_shown)) return fail("Space did not show the picture full screen");
  // Until the picture's last line is in, a key leaves it: Return is pressed again until it goes.
  if (!norv::wait_until(kPatience, [&] { return Keys({"Return"}) && !full_screen_shown(); }))
    return fail("Return did not take the picture away");

  // S opens Save As; a path typed there names the file.
  if (!Keys({"s"})) return fail("xdotool could not press S");
  if (!norv::wait_until(kPatience, [] { return norv::run_program({"xdotool", "search", "--onlyvisible", "--name", "^Save As$"}); }))
    return fail("S did not open Save As");
  if (!norv::run_program({"xdotool", "type", "--delay", "50", install.saved.string()}) || !Keys({"Return"}))
    return fail("xdotool could not type the path");
  if (!norv::wait_until(kPatience, [&] { return fs::exists(install.saved); })) return fail("no picture was saved");
  // The file may still be growing when it first shows: its size is waited for.
  std::string size;
  norv::wait_until(kPatience, [&] {
    size = norv::program_output({"identify", "-format", "%w x %h", install.saved.string()});
    return size == "640 x 480";
  });
  if (size != "640 x 480") return fail("the saved picture is " + size + ", not 640 x 480");
  const fs::path resized = install.folder / "scene_640x480.png";
  if (!norv::run_program({"convert", install.scene.string(), "-resize", "640x480!", resized.string()}))
    return fail("ImageMagick could not resize the scene");
  const std::string psnr = norv::program_output(
      {"convert", install.saved.string(), resized.string(), "-metric", "PSNR", "-compare", "-format", "%[distortion]", "info:"});
  if (psnr.empty() || std::atof(psnr.c_str()) < kLeastPsnr)
    return fail("the saved picture is too far from the scene: PSNR " + psnr + " dB");

  if (!Keys({"p"})) return fail("xdotool could not press P");
  differing = WaitForFrame(shot, preview);
  if (differing < 0 || differing > Allowed(preview))
    return fail("the preview page differs from the headless picture in " + std::to_string(differing) +
                " pixels (see " + shot.string() + ")");

  // The Adjust page, then a drag of the saturation slider and a choice from the rotation popup.
  if (!ClickAt(frame_at, kAdjustButton)) return fail("xdotool could not click Adjust");
  differing = WaitForFrame(shot, adjust);
  if (differing < 0 || differing > Allowed(adjust))
    return fail("the Adjust page differs from the headless picture in " + std::to_string(differing) + " pixels (see " +
                shot.string() + ")");
  if (!Drag(frame_at, kSaturationKnob, kSaturationDrag)) return fail("xdotool could not drag the slider");
  if (!ClickAt(frame_at, kRotationChoice)) return fail("xdotool could not click the rotation choice");
  if (!norv::wait_until(kPatience, [] { return norv::run_program({"xdotool", "search", "--onlyvisible", "--name", kPopupTitle}); }))
    return fail("the rotation choice opened no popup");
  if (!ClickAt(frame_at, POINT{kRotationChoice.x, kRotationChoice.y + kPopupRow}))
    return fail("xdotool could not click the popup's item");
  differing = WaitForFrame(shot, adjusted);
  if (differing < 0 || differing > Allowed(adjusted))
    return fail("after the drag and the choice the Adjust page differs from the headless picture in " +
                std::to_string(differing) + " pixels (see " + shot.string() + ")");

  if (!ClickAt(frame_at, kQuitButton)) return fail("xdotool could not click Quit");
  const int status = norv::wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0) return fail("Quit did not end the program with 0 but " + std::to_string(status));
  if (!fs::exists(install.root / "FotrixHost.ctl")) return fail("the control's properties were not kept");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: fotrix_host_x_check WORK_FOLDER PROGRAM_FOLDER [HEADLESS_FOLDER]");
  Install install{argv[1], argv[2]};
  fs::remove_all(install.folder);
  fs::create_directories(install.folder);
  if (!Prepare(install)) return 1;
  if (norv::headless_twin::is_twin()) {
    const int result = Headless(install);
    if (result == 0) std::puts("fotrix_host_x_check: the headless run left the frame's pictures");
    return result;
  }
  if (argc < 4) return fail("the X run needs the headless run's folder");
  pid_t pid = -1;
  const int result = OnX(install, argv[3], &pid);
  if (pid > 0) norv::wait_for_exit(pid, 0);
  if (result == 0)
    std::puts("fotrix_host_x_check: FotrixHost snapped, saved the scene and showed the headless pictures");
  return result;
}
