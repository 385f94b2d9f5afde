// The authoring program for the X check of the main road, on the headless desktop: the program
// itself, started as the real one is, and the steps the X check takes with xdotool taken again
// with the desktop's injectors. After each step, once the main window's picture has stopped
// changing (and what the step makes has been made), the picture of the screen inside the main
// window is saved as "<step>.png" in the folder NORV_X_REPLAY_PICTURES names; the X check's
// screenshots must show the same. NORV_X_REPLAY_WORK names the work folder the X check prepared
// (its content folder, the start log and the package's place). The program closes after the
// last step.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "main_road.h"
#include "norv/desktop_test.h"
#include "program/tellarion_program.h"
#include "tellarion/tellarion_show.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "x_stand_in.h"

namespace {

namespace fs = std::filesystem;
namespace road = tellarion::app::test::main_road;
using road::Point;

// Rounds of the timer with an unchanged picture after which a step counts as finished.
constexpr int kSteadyRounds = 5;

tellarion::app::TellarionProgram* g_program = nullptr;

struct Replay {
  fs::path work, pictures;
  RECT main{};
  std::size_t step = 0;
  std::size_t inputs_given = 0;
  int steady = 0;
  norv::desktop::Image last;
  bool failed = false;
};
Replay g_replay;

POINT At(Point p) { return POINT{g_replay.main.left + p.x, g_replay.main.top + p.y}; }

// The pointer goes to the point before it presses there, as the X run's pointer does: what lies
// under it hears the move.
void Click(Point p, int count = 1) {
  norv::desktop::mouse_move(At(p).x, At(p).y);
  for (int i = 0; i < count; ++i) norv::desktop::click(At(p).x, At(p).y);
}

void Drag(Point from, Point to) {
  norv::desktop::mouse_move(At(from).x, At(from).y);
  norv::desktop::mouse_down(At(from).x, At(from).y);
  for (int step = 1; step <= road::kDragSteps; ++step)
    norv::desktop::mouse_move(At(from).x + (to.x - from.x) * step / road::kDragSteps,
                              At(from).y + (to.y - from.y) * step / road::kDragSteps);
  norv::desktop::mouse_up(At(to).x, At(to).y);
}

int ItemCount() {
  return g_program != nullptr && g_program->show() != nullptr ? g_program->show()->GetObjectCount() : -1;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The screen inside the main window.
norv::desktop::Image MainWindowPicture() {
  const norv::desktop::Image desktop = norv::desktop::capture_desktop();
  const RECT& r = g_replay.main;
  norv::desktop::Image picture{int(r.right - r.left), int(r.bottom - r.top), {}};
  if (r.left < 0 || r.top < 0 || r.right > desktop.width || r.bottom > desktop.height) return {};
  picture.pixels.reserve(std::size_t(picture.width) * std::size_t(picture.height));
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) picture.pixels.push_back(desktop.at(x, y));
  return picture;
}

struct Step {
  // The input, one round each: a person's keys come one at a time, so the program has taken one
  // before the next is there (a text box that is not given a key takes the next one it finds
  // waiting as its own).
  std::vector<std::function<void()>> inputs;
  // What the step makes, beyond a steady picture.
  std::function<bool()> made;
};

bool Always() { return true; }

// A step of one round's input.
Step Once(std::function<void()> input, std::function<bool()> made = Always) { return Step{{std::move(input)}, std::move(made)}; }

// In the save-as panel's path box: End, the box emptied with BackSpace, and the show's name typed,
// a key (or Shift going down or up) a round.
Step TypeName() {
  Step step{{[] { norv::desktop::key_press(VK_END); }}, Always};
  for (int i = 0; i < road::kPathBoxErase; ++i) step.inputs.push_back([] { norv::desktop::key_press(VK_BACK); });
  for (char c : road::kShowName) {
    const bool upper = c >= 'A' && c <= 'Z';
    if (upper) step.inputs.push_back([] { norv::desktop::key_down(VK_SHIFT); });
    step.inputs.push_back([c] { norv::desktop::key_press(c); });
    if (upper) step.inputs.push_back([] { norv::desktop::key_up(VK_SHIFT); });
  }
  return step;
}

// The steps, in the order of road::kSteps.
std::vector<Step> Steps() {
  const fs::path content = g_replay.work / "content";
  const fs::path package = g_replay.work / "E2E.exe";
  const fs::path starts = g_replay.work / "starts.log";
  auto items = [](int count) { return [count] { return ItemCount() == count; }; };
  auto drop_from_outside = [content] {
    const std::vector<std::string> files{(content / "Pictures" / "Portrait.jpg").string()};
    const POINT first = At(road::kDropPath.front());
    norv::desktop::drag_enter(first.x, first.y, files);
    for (std::size_t i = 1; i < road::kDropPath.size(); ++i)
      norv::desktop::drag_over(At(road::kDropPath[i]).x, At(road::kDropPath[i]).y);
    const POINT last = At(road::kDropPath.back());
    norv::desktop::drag_drop(last.x, last.y);
    // The other program's drag leaves the pointer where it dropped.
    norv::desktop::mouse_move(last.x, last.y);
  };
  auto save_package = [package] {
    norv::desktop::set_modal_dialog_hook([package](HWND dialog) {
      norv::desktop::answer_file_dialog(dialog, road::WindowsPath(package.string()));
    });
    Click(road::kSavePackage);
  };
  return {
      Once([] { norv::desktop::mouse_move(road::kAway.x, road::kAway.y); }),
      Once([] { Click(road::kPictures); }),
      Once([] { Drag({road::kBinItem[0], road::kBinRow}, {road::kSlot[0], road::kSlotRow}); }, items(1)),
      Once([] { Drag({road::kBinItem[1], road::kBinRow}, {road::kSlot[1], road::kSlotRow}); }, items(2)),
      Once([] { Click(road::kEffects); }),
      Once([] { Click({road::kBinItem[0], road::kBinRow}, 2); }, items(3)),
      Once([] { Click(road::kSounds); }),
      Once([] { Drag({road::kBinItem[1], road::kBinRow}, {road::kSlot[0], road::kSlotRow}); }),
      Once(drop_from_outside, items(4)),
      Once([] { Click(road::kShowTile, 2); }),
      Once([] { Click(road::kLoop); }),
      Once([] { Click(road::kPanelOk); }),
      Once([] { Click(road::kSave); }),
      Once([] { Click(road::kPathBox); }),
      TypeName(),
      Once([] { Click(road::kSaveAsSave); }, [content] { return fs::exists(content / "Shows" / "E2E.tlv"); }),
      Once([] { Click(road::kShowTile, 2); }),
      Once([] { Click(road::kPackage); }),
      Once(save_package, [package] { return fs::exists(package); }),
      Once([] {
        norv::desktop::set_modal_dialog_hook({});
        Click(road::kPackageClose);
      }),
      Once([] { Click(road::kPanelOk); }),
      Once([] { Click(road::kHelp); }, [starts] { return ReadText(starts).find("tellar.htm") != std::string::npos; }),
  };
}

void Finish(HWND main, UINT_PTR timer, bool failed) {
  KillTimer(nullptr, timer);
  g_replay.failed = failed;
  PostMessageA(main, WM_CLOSE, 0, 0);
}

// One round: the current step is taken, then waited for; its picture is saved once steady.
void CALLBACK Round(HWND, UINT, UINT_PTR timer, DWORD) {
  static const std::vector<Step> steps = Steps();
  HWND main = g_program != nullptr ? g_program->main_hwnd() : nullptr;
  if (main == nullptr || !IsWindowVisible(main)) return;
  const Step& step = steps[g_replay.step];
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
  const fs::path picture = g_replay.pictures / (std::string(road::kSteps[g_replay.step]) + ".png");
  if (!norv::desktop::save_png(g_replay.last, picture)) return Finish(main, timer, true);
  std::fprintf(stderr, "tellarion_x_replay: %s\n", picture.filename().c_str());
  g_replay.inputs_given = 0;
  if (++g_replay.step == steps.size()) Finish(main, timer, false);
}

}  // namespace

int main(int argc, char** argv) {
  const char* work = std::getenv("NORV_X_REPLAY_WORK");
  const char* pictures = std::getenv("NORV_X_REPLAY_PICTURES");
  if (work == nullptr || pictures == nullptr) {
    std::fprintf(stderr, "tellarion_x_replay: NORV_X_REPLAY_WORK and NORV_X_REPLAY_PICTURES name its folders\n");
    return 2;
  }
  g_replay.work = work;
  g_replay.pictures = pictures;
  if (Steps().size() != road::kSteps.size()) {
    std::fprintf(stderr, "tellarion_x_replay: the steps taken are not the steps pictured\n");
    return 2;
  }
  fs::create_directories(g_replay.pictures);
  const int code = tellarion::app::test::RunStandIn(argc, argv, &g_program, 100, &Round);
  if (g_replay.failed || g_replay.step != road::kSteps.size()) {
    std::fprintf(stderr, "tellarion_x_replay: stopped at the step \"%s\"\n",
                 g_replay.step < road::kSteps.size() ? std::string(road::kSteps[g_replay.step]).c_str() : "");
    return 1;
  }
  return code;
}
