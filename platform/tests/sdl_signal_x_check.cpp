// A program on the SDL2 display (under Xvfb) ends on SIGTERM and on SIGINT as any Linux program
// does, while its window is up and its message loop waits.
// Run without arguments it starts itself with --window once for each signal, waits until that
// program's window is on the X screen, sends the signal and expects the program to end by it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "norv/run_program.h"
#include "win/user.h"

namespace {

// Generous bounds for a busy machine, not measurements.
constexpr double kWindowPatienceSeconds = 60;
constexpr double kEndPatienceSeconds = 30;

// A window and a message loop that runs until the program is ended from outside.
int run_window() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "SignalledWindow";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "SignalledWindow", "", WS_POPUP, 100, 100, 200, 150, nullptr, nullptr, nullptr,
                                nullptr);
  ShowWindow(window, SW_SHOW);
  MSG msg{};
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

bool ends_by(int signal_number, const char* self) {
  std::vector<std::string> args{self, "--window"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, self, nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "sdl_signal_x_check: cannot start %s\n", self);
    return false;
  }
  const bool shown = norv::wait_until(kWindowPatienceSeconds, [&] {
    return norv::run_program({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(child)});
  });
  if (!shown) {
    std::fprintf(stderr, "sdl_signal_x_check: the program's window never showed on the X screen\n");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
  }
  kill(child, signal_number);
  const int status = norv::wait_for_exit(child, kEndPatienceSeconds);
  if (status == 128 + signal_number) return true;
  std::fprintf(stderr, "sdl_signal_x_check: after %s the program %s (status %d)\n", strsignal(signal_number),
               status < 0 ? "kept running and was killed" : "ended otherwise", status);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--window") == 0) return run_window();
  bool ok = true;
  for (const int signal_number : {SIGTERM, SIGINT}) ok &= ends_by(signal_number, "/proc/self/exe");
  return ok ? 0 : 1;
}
