// The options dialog of a JPEG and a picture view on the SDL2 display under Xvfb: the X screen
// shows, inside the dialog and inside the view, the same pixels as the same run on the headless
// desktop; then the quality slider dragged with xdotool changes the stored size the dialog shows.
// Arguments: the program folder, the picture, the output folder, then (for the X run) the folder
// of the headless run. With NORV_DISPLAY=headless the program only saves its pictures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "norv/desktop_test.h"
#include "norv/headless_twin.h"
#include "norv/register_server.h"
#include "norv/run_program.h"
#include "norv/screen_check.h"
#include "object/pix_options_ui.h"
#include "pixvert/manager.h"
#include "view/picture_view.h"
#include "win/com.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using norv::screen_check::pump_messages_until;

struct Check {
  std::filesystem::path folder;
  std::filesystem::path headless_folder;
  bool headless = true;
  pixoptions::PixOptionsUI* ui = nullptr;
  int status = 1;
};
Check g_check;

int Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

// The window's picture: saved headless, compared with the headless one on the X screen.
bool Matches(HWND window, const char* name) {
  RECT area{};
  GetWindowRect(window, &area);
  const std::filesystem::path picture = g_check.folder / (std::string(name) + ".png");
  if (g_check.headless) return norv::headless_twin::save_picture(picture);
  norv::desktop::Image wanted;
  if (!norv::headless_twin::load_picture(g_check.headless_folder / (std::string(name) + ".png"), &wanted)) return false;
  const long differing = norv::headless_twin::wait_for_picture(
      g_check.folder / (std::string(name) + "-screen.png"),
      [&](const norv::desktop::Image& real) { return norv::screen_check::count_differences(real, wanted, area); });
  std::fprintf(stderr, "%s: %ld differing pixels\n", name, differing);
  return differing == 0;
}

std::string Point(LONG value) { return std::to_string(value); }

// Drags the quality slider's knob to the left with the X server's own pointer.
bool DragSlider() {
  RECT slider{};
  if (FAILED(g_check.ui->quality_slider().GetRect(&slider))) return false;
  const LONG y = (slider.top + slider.bottom) / 2;
  const LONG from = slider.left + (slider.right - slider.left) * 3 / 4;
  return norv::run_program({"xdotool", "mousemove", Point(from), Point(y), "mousedown", "1"}) &&
         pump_messages_until([] { return true; }) &&
         norv::run_program({"xdotool", "mousemove", Point(slider.left + 4), Point(y)}) &&
         pump_messages_until([] { return true; }) && norv::run_program({"xdotool", "mouseup", "1"});
}

// Runs inside the dialog once it is up: the picture, then (on X) the drag.
void CALLBACK InDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  pixoptions::PixOptionsDialog* dialog = pixoptions::PixOptionsDialog::Current();
  if (dialog == nullptr) return;
  HWND window = dialog->window();
  pixoptions::PixOptionsUI& ui = *g_check.ui;
  const bool shown = pump_messages_until([&] { return ui.preview_panel().staged_size() != 0; });
  if (!g_check.headless && !norv::screen_check::wait_for_own_window()) {
    std::fprintf(stderr, "the dialog did not come\n");
  } else if (shown && Matches(window, "dialog")) {
    if (g_check.headless) {
      g_check.status = 0;
    } else {
      const std::string before = ui.size_text();
      const bool dragged = DragSlider();
      const bool changed = dragged && pump_messages_until([&] { return ui.size_text() != before; });
      std::fprintf(stderr, "size text %s, then %s\n", before.c_str(), ui.size_text().c_str());
      g_check.status = changed ? 0 : 1;
    }
  }
  PostMessageA(window, WM_COMMAND, pixoptions::kCommandCancel, 0);
}

int RunDialog(IPixvertFormat4* format, IPixvertImage2* picture, const std::filesystem::path& programs) {
  HRESULT made = S_OK;
  g_check.ui = static_cast<pixoptions::PixOptionsUI*>(pixoptions::PixOptionsUI::CreateObject(nullptr, &made));
  IPixvertOptionsUI* options = nullptr;
  g_check.ui->NonDelegatingQueryInterface(IID_IPixvertOptionsUI, reinterpret_cast<void**>(&options));
  PixvertOptions record{};
  record.size = kOptionsFullSize;
  format->GetOptions(&record);
  options->SetOptionsRecord(&record);
  options->SetPanelFile((programs / "PixvertOpt.pnl").string().c_str());
  options->SetShowFlags(0x33);
  if (g_check.headless) {
    norv::desktop::set_modal_dialog_hook([](HWND) { InDialog(nullptr, 0, 0, 0); });
  } else {
    SetTimer(nullptr, 0, 100, &InDialog);
  }
  options->Run(format, picture, nullptr);
  options->Release();
  return g_check.status;
}

int RunView(const std::string& picture) {
  pixoptions::PictureView view;
  pixoptions::PictureViewCreateInfo info;
  DWORD options = pixoptions::kViewCaptions | pixoptions::kViewButtonStrip | pixoptions::kViewFilter;
  info.flags = pixoptions::kViewRect | pixoptions::kViewStyle | pixoptions::kViewFileName | pixoptions::kViewOptionWord;
  info.x = 100;
  info.y = 80;
  info.width = 640;
  info.height = 480;
  info.style = WS_POPUP | WS_VISIBLE;
  info.file_name = picture.c_str();
  info.option_word = &options;
  if (FAILED(view.Start(&info, false))) return Fail("no view");
  norv::screen_check::dispatch_waiting_messages();
  if (!g_check.headless && !norv::screen_check::wait_for_own_window()) return Fail("the view did not come");
  const bool same = Matches(view.window(), "view");
  view.Close();
  return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Fail("usage: options_x_check PROGRAM_FOLDER PICTURE FOLDER [HEADLESS_FOLDER]");
  const std::filesystem::path programs = argv[1];
  const std::string picture_path = std::filesystem::absolute(argv[2]).string();
  g_check.folder = argv[3];
  if (argc > 4) g_check.headless_folder = argv[4];
  std::filesystem::create_directories(g_check.folder);
  g_check.headless = norv::headless_twin::is_twin();
  if (FAILED(CoInitialize(nullptr))) return Fail("no COM");
  for (const char* library : {"pixvert2.so", "ctlkit2.so", "zxr_mmx.so"})
    if (!norv::register_server(programs / library)) return Fail("a server does not register");
  IPixvertManager4* manager = nullptr;
  IPixvertFormat4* format = nullptr;
  IPixvertImage2* picture = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager4,
                              reinterpret_cast<void**>(&manager))) ||
      FAILED(manager->FindFormatForFile(picture_path.c_str(), 0, nullptr, &format, 1)) ||
      FAILED(format->Load4(picture_path.c_str(), 0x400, &picture, nullptr)))
    return Fail("the picture does not load");
  int status = RunDialog(format, picture, programs);
  if (status == 0) status = RunView(picture_path);
  picture->Release();
  format->Release();
  manager->Release();
  CoUninitialize();
  return status;
}
