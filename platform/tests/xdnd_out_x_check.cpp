// Files dragged out of a window of the SDL2 display (DoDragDrop) onto another X program (a small
// XDND drop target, under Xvfb): the target gets the files as text/uri-list, and its answer
// comes back as the drop effect. With "refuse" the target refuses them: the drag ends with no
// effect and the target hears that the drag left.
// Arguments: the drop target program, a folder for the files, and "take" or "refuse".
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "norv/run_program.h"
#include "ole/drag_drop.h"
#include "norv/screen_check.h"
#include "win/gdi.h"
#include "win/ole.h"
#include "win/shellapi.h"
#include "win/user.h"

namespace {

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Source final : public IDropSource {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != IID_IDropSource) return E_NOINTERFACE;
    *ppv = this;
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD effect) override {
    feedback.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  std::vector<DWORD> feedback;
};

struct Drag {
  IDataObject* data = nullptr;
  Source* source = nullptr;
  std::atomic<bool> done{false};
  HRESULT result = E_FAIL;
  DWORD effect = 0xFFFF;
};
Drag g_drag;

// A press in the window starts the drag, as the picture browser's does.
LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_LBUTTONDOWN && !g_drag.done) {
    g_drag.result = DoDragDrop(g_drag.data, g_drag.source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &g_drag.effect);
    g_drag.done = true;
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: xdnd_out_x_check TARGET_PROGRAM FOLDER take|refuse\n");
    return 2;
  }
  const std::filesystem::path folder = argv[2];
  const bool refuse = std::string(argv[3]) == "refuse";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::vector<std::filesystem::path> files = {folder / "first picture.bmp", folder / "second.png"};
  std::vector<std::string> names;
  for (const auto& file : files) {
    std::ofstream(file) << "x";
    names.push_back("C:" + file.string());  // drive C: is the host's root
    for (char& c : names.back())
      if (c == '/') c = '\\';
  }

  OleInitialize(nullptr);
  IDataObject* data = norv::platform::ole::make_file_data(names);
  Source source;
  g_drag.data = data;
  g_drag.source = &source;
  WNDCLASSA wc{};
  wc.lpfnWndProc = window_proc;
  wc.lpszClassName = "DragFromHere";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "DragFromHere", "", WS_POPUP, 100, 100, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOW);

  // The drop target, right of the window; the check waits until it is on the screen.
  const std::filesystem::path result = folder / "received.txt";
  std::atomic<bool> target_done{false}, target_ok{false};
  std::thread target([&] {
    std::vector<std::string> args = {argv[1], "600", "100", "300", "300", result.string()};
    if (refuse) args.push_back("--refuse");
    target_ok = norv::run_program(args);
    target_done = true;
  });
  while (!std::filesystem::exists(result.string() + ".ready") && !target_done) norv::screen_check::pump_messages_for(50);
  norv::screen_check::pump_messages_for(300);

  // The user presses in the window, drags across to the target and lets go over it.
  std::atomic<bool> user_done{false}, user_ok{false};
  std::thread user([&] {
    user_ok = norv::run_program({"xdotool", "mousemove", "200", "200", "mousedown", "1", "mousemove", "350", "210",
                                 "sleep", "0.2", "mousemove", "650", "220", "sleep", "0.2", "mousemove", "700", "250",
                                 "sleep", "0.3", "mouseup", "1"});
    user_done = true;
  });
  while (!user_done || !g_drag.done || !target_done) norv::screen_check::pump_messages_for(50);
  user.join();
  target.join();

  bool ok = user_ok.load();
  if (!ok) std::fprintf(stderr, "xdnd_out_x_check: xdotool failed\n");
  std::string log = read_text(result.string() + ".log");
  std::fprintf(stderr, "the target heard:\n%s", log.c_str());
  if (g_drag.result != DRAGDROP_S_DROP) {
    std::fprintf(stderr, "xdnd_out_x_check: DoDragDrop answered 0x%08X, not DRAGDROP_S_DROP\n", unsigned(g_drag.result));
    ok = false;
  }
  const DWORD expected_effect = refuse ? DROPEFFECT_NONE : DROPEFFECT_COPY;
  if (g_drag.effect != expected_effect) {
    std::fprintf(stderr, "xdnd_out_x_check: the drop effect is %lu, not %lu\n", static_cast<unsigned long>(g_drag.effect),
                 static_cast<unsigned long>(expected_effect));
    ok = false;
  }
  if (!target_ok) {
    std::fprintf(stderr, "xdnd_out_x_check: the drop target failed\n");
    ok = false;
  }
  if (refuse) {
    if (std::filesystem::exists(result) || log.find("leave\n") == std::string::npos || log.find("drop") != std::string::npos) {
      std::fprintf(stderr, "xdnd_out_x_check: the refusing target got a drop, or never heard the drag leave\n");
      ok = false;
    }
  } else {
    const std::string expected = "file://" + folder.string() + "/first%20picture.bmp\r\nfile://" + folder.string() +
                                 "/second.png\r\n";
    std::string received = read_text(result);
    if (received != expected) {
      std::fprintf(stderr, "xdnd_out_x_check: the target received\n%s\ninstead of\n%s\n", received.c_str(), expected.c_str());
      ok = false;
    }
    if (log.find("enter 5\n") == std::string::npos) {
      std::fprintf(stderr, "xdnd_out_x_check: the target was not entered with version 5\n");
      ok = false;
    }
  }
  // Over the target the source saw the target's answer.
  bool saw_answer = false;
  for (DWORD effect : source.feedback) saw_answer = saw_answer || effect == expected_effect;
  if (!saw_answer) {
    std::fprintf(stderr, "xdnd_out_x_check: the source never showed the target's answer\n");
    ok = false;
  }
  DestroyWindow(window);
  data->Release();
  OleUninitialize();
  return ok ? 0 : 1;
}
