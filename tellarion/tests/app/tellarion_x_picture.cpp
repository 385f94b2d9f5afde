// The authoring program for the X check's headless picture: the program itself, started as the
// real one is, on the headless desktop. Once its main window has been shown and the program has
// had a few rounds to fill it, the window's picture is saved to the PNG file NORV_X_MAIN_PICTURE
// names and the program is closed.
#include <cstdlib>

#include "norv/desktop_test.h"
#include "program/tellarion_program.h"
#include "win/user.h"
#include "x_stand_in.h"

namespace {

// Rounds of the timer after the window has come, for the panel's and the bin's first pictures.
constexpr int kSettleRounds = 10;

tellarion::app::TellarionProgram* g_program = nullptr;
int g_rounds_shown = 0;

void CALLBACK TakePicture(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND main = g_program != nullptr ? g_program->main_hwnd() : nullptr;
  if (main == nullptr || !IsWindowVisible(main) || ++g_rounds_shown < kSettleRounds) return;
  KillTimer(nullptr, timer);
  if (const char* where = std::getenv("NORV_X_MAIN_PICTURE"))
    norv::desktop::save_png(norv::desktop::capture_window(main), where);
  PostMessageA(main, WM_CLOSE, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  return tellarion::app::test::RunStandIn(argc, argv, &g_program, 100, &TakePicture);
}
