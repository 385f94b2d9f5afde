// The headless twins of the authoring program's X checks: the program itself, started as the
// real one is (its command line included), with a timer in its own message loop that takes a
// road's steps with the desktop's injectors. After each step, once the main window's picture has
// stopped changing (and what the step makes has been made), the picture of the screen inside the
// main window is saved as "<step>.png" in the folder NORV_X_REPLAY_PICTURES names; the X check's
// screenshots must show the same. NORV_X_REPLAY_WORK names the work folder the X check prepared.
// The program closes after the last step.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main_road.h"
#include "norv/desktop_test.h"
#include "program/tellarion_program.h"
#include "tellarion/tellarion_show.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "x_stand_in.h"

namespace tellarion::app::test::x_replay {

namespace fs = std::filesystem;
using main_road::Point;

// Rounds of the timer with an unchanged picture after which a step counts as finished.
inline constexpr int kSteadyRounds = 5;

struct Step {
  // The input, one round each: a person's keys come one at a time, so the program has taken one
  // before the next is there (a text box that is not given a key takes the next one it finds
  // waiting as its own).
  std::vector<std::function<void()>> inputs;
  // What the step makes, beyond a steady picture.
  std::function<bool()> made;
};

struct Replay {
  fs::path work, pictures;
  std::vector<Step> steps;
  std::span<const std::string_view> names;
  RECT main{};
  std::size_t step = 0;
  std::size_t inputs_given = 0;
  int steady = 0;
  norv::desktop::Image last;
  bool failed = false;
};

inline TellarionProgram* g_program = nullptr;
inline Replay g_replay;

inline POINT At(Point p) { return POINT{g_replay.main.left + p.x, g_replay.main.top + p.y}; }

// The pointer goes to the point before it presses there, as the X run's pointer does: what lies
// under it hears the move.
inline void Click(Point p, int count = 1) {
  norv::desktop::mouse_move(At(p).x, At(p).y);
  for (int i = 0; i < count; ++i) norv::desktop::click(At(p).x, At(p).y);
}

// The moves of a hand between two points, in main_road::kDragSteps steps.
inline void MoveAlong(Point from, Point to) {
  for (int step = 1; step <= main_road::kDragSteps; ++step)
    norv::desktop::mouse_move(At(from).x + (to.x - from.x) * step / main_road::kDragSteps,
                              At(from).y + (to.y - from.y) * step / main_road::kDragSteps);
}

// A drag in two parts, so that the screen can be pictured in between: the press and the moves to
// a point with the button held, then the moves on to where the button is let go.
inline void PressAndMove(Point from, Point to) {
  norv::desktop::mouse_move(At(from).x, At(from).y);
  norv::desktop::mouse_down(At(from).x, At(from).y);
  MoveAlong(from, to);
}
inline void MoveAndRelease(Point from, Point to) {
  MoveAlong(from, to);
  norv::desktop::mouse_up(At(to).x, At(to).y);
}
inline void Drag(Point from, Point to) {
  PressAndMove(from, to);
  norv::desktop::mouse_up(At(to).x, At(to).y);
}

inline int ItemCount() {
  return g_program != nullptr && g_program->show() != nullptr ? g_program->show()->GetObjectCount() : -1;
}

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The screen inside the main window.
inline norv::desktop::Image MainWindowPicture() {
  const norv::desktop::Image desktop = norv::desktop::capture_desktop();
  const RECT& r = g_replay.main;
  norv::desktop::Image picture{int(r.right - r.left), int(r.bottom - r.top), {}};
  if (r.left < 0 || r.top < 0 || r.right > desktop.width || r.bottom > desktop.height) return {};
  picture.pixels.reserve(std::size_t(picture.width) * std::size_t(picture.height));
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) picture.pixels.push_back(desktop.at(x, y));
  return picture;
}

inline bool Always() { return true; }

// A step of one round's input.
inline Step Once(std::function<void()> input, std::function<bool()> made = Always) {
  return Step{{std::move(input)}, std::move(made)};
}

// In a text box that has the keys: End, the box emptied with `erase` BackSpaces, and `name`
// typed, a key (or Shift going down or up) a round.
inline Step TypeName(std::string_view name, int erase, std::function<bool()> made = Always) {
  Step step{{[] { norv::desktop::key_press(VK_END); }}, std::move(made)};
  for (int i = 0; i < erase; ++i) step.inputs.push_back([] { norv::desktop::key_press(VK_BACK); });
  for (char c : name) {
    const bool upper = c >= 'A' && c <= 'Z';
    // A letter's key is its capital's code; Shift makes the capital.
    const int vk = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    if (upper) step.inputs.push_back([] { norv::desktop::key_down(VK_SHIFT); });
    step.inputs.push_back([vk] { norv::desktop::key_press(vk); });
    if (upper) step.inputs.push_back([] { norv::desktop::key_up(VK_SHIFT); });
  }
  return step;
}

inline void Finish(HWND main, UINT_PTR timer, bool failed) {
  KillTimer(nullptr, timer);
  g_replay.failed = failed;
  PostMessageA(main, WM_CLOSE, 0, 0);
}

// One round: the current step is taken, then waited for; its picture is saved once steady.
inline void CALLBACK Round(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND main = g_program != nullptr ? g_program->main_hwnd() : nullptr;
  if (main == nullptr || !IsWindowVisible(main) || g_replay.step >= g_replay.steps.size()) return;
  const Step& step = g_replay.steps[g_replay.step];
  if (g_replay.inputs_given < step.inputs.size()) {
    if (g_replay.inputs_given == 0) GetWindowRect(main, &g_replay.main);
    step.inputs[g_replay.inputs_given++]();
    g_replay.steady = 0;
    g_replay.last = {};
    return;
  }
  norv::desktop::Image now = MainWindowPicture();
  if (now.pixels.empty()) return Finish(main, timer, true);
  g_replay.steady = now.pixels == g_replay.last.pixels ? g_replay.steady + 1 : 0;
  g_replay.last = std::move(now);
  if (g_replay.steady < kSteadyRounds || !step.made()) return;
  const fs::path picture = g_replay.pictures / (std::string(g_replay.names[g_replay.step]) + ".png");
  if (!norv::desktop::save_png(g_replay.last, picture)) return Finish(main, timer, true);
  std::fprintf(stderr, "x_replay: %s\n", picture.filename().c_str());
  g_replay.inputs_given = 0;
  if (++g_replay.step == g_replay.steps.size()) Finish(main, timer, false);
}

// Runs the program on its command line and takes the steps `make_steps` gives (made once the
// work folder is known), picturing each under its name. 0 when every step was taken and the
// program ended with 0.
inline int RunReplay(int argc, char** argv, const std::function<std::vector<Step>()>& make_steps,
                     std::span<const std::string_view> names) {
  const char* work = std::getenv("NORV_X_REPLAY_WORK");
  const char* pictures = std::getenv("NORV_X_REPLAY_PICTURES");
  if (work == nullptr || pictures == nullptr) {
    std::fprintf(stderr, "x_replay: NORV_X_REPLAY_WORK and NORV_X_REPLAY_PICTURES name its folders\n");
    return 2;
  }
  g_replay.work = work;
  g_replay.pictures = pictures;
  g_replay.steps = make_steps();
  g_replay.names = names;
  if (g_replay.steps.size() != names.size()) {
    std::fprintf(stderr, "x_replay: the steps taken are not the steps pictured\n");
    return 2;
  }
  fs::create_directories(g_replay.pictures);
  const int code = RunStandIn(argc, argv, &g_program, 100, &Round);
  if (g_replay.failed || g_replay.step != names.size()) {
    std::fprintf(stderr, "x_replay: stopped at the step \"%s\"\n",
                 g_replay.step < names.size() ? std::string(names[g_replay.step]).c_str() : "");
    return 1;
  }
  return code;
}

}  // namespace tellarion::app::test::x_replay
