// The authoring program for the X check of the second road, on the headless desktop: the steps
// the X check takes with xdotool taken again with the desktop's injectors, a picture of the main
// window after each (x_replay.h). The first part builds and saves the show; started with
// /AUTOLOAD: on it, the second part packages it, deletes a picture and saves it again.
// NORV_X_REPLAY_WORK names the work folder the X check prepared (its content folder and the
// package's place).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "second_road.h"
#include "x_replay.h"

namespace {

namespace fs = std::filesystem;
namespace main_road = tellarion::app::test::main_road;
namespace road = tellarion::app::test::second_road;
using namespace tellarion::app::test::x_replay;

// A drag from `from` under the storyboard and up to `to`, its button still held.
void DragTo(Point from, Point to) {
  PressAndMove(from, road::Under(to));
  norv::desktop::mouse_move(At(to).x, At(to).y);
}
void Release(Point at) { norv::desktop::mouse_up(At(at).x, At(at).y); }
// A whole drag, dropped at `to`.
void DropAt(Point from, Point to) {
  DragTo(from, to);
  Release(to);
}

// A click whose result shows a panel under the pointer, which then rests off its buttons: the
// move in a round of its own, since the pointer must still be on the button when it takes the
// click.
void Rest() { norv::desktop::mouse_move(At(road::kOffTheButtons).x, At(road::kOffTheButtons).y); }
Step ClickAndRest(Point p, std::function<bool()> made = Always) {
  return Step{{[p] { Click(p); }, Rest}, std::move(made)};
}

auto Items(int count) {
  return [count] { return ItemCount() == count; };
}

std::vector<Step> BuildSteps() {
  const fs::path saved = g_replay.work / "content" / "Shows" / (std::string(road::kShowName) + ".tlv");
  return {
      Once([] { norv::desktop::mouse_move(main_road::kAway.x, main_road::kAway.y); }),
      Once([] { Click(main_road::kPictures); }),
      Once([] { DropAt(road::kGreyscale, road::kSlot0); }, Items(1)),
      Once([] { DropAt(road::kLandscape, road::kSlot1); }, Items(2)),
      Once([] { DropAt(road::kPortrait, road::kSlot2); }, Items(3)),
      Once([] { DragTo(road::kGreyscale, road::kBetweenFirstAndSecond); }),
      Once([] { Release(road::kBetweenFirstAndSecond); }, Items(4)),
      Once([] { DragTo(road::kPortrait, road::kOntoThird); }),
      Once([] { Release(road::kOntoThird); }, Items(4)),
      Once([] { DragTo(road::kFirstItem, road::kSlot2); }, Items(3)),
      Once([] { Release(road::kSlot2); }, Items(4)),
      Once([] { Click(main_road::kSave); }),
      Once([] { Click(main_road::kPathBox); }),
      TypeName(road::kShowName, main_road::kPathBoxErase),
      Once([] { Click(main_road::kSaveAsSave); }, [saved] { return fs::exists(saved); }),
  };
}

std::vector<Step> ReopenSteps() {
  const fs::path package = g_replay.work / (std::string(road::kShowName) + ".exe");
  auto save_package = [package] {
    norv::desktop::set_modal_dialog_hook([package](HWND dialog) {
      norv::desktop::answer_file_dialog(dialog, main_road::WindowsPath(package.string()));
    });
    Click(main_road::kSavePackage);
  };
  auto saved = [] { return g_program != nullptr && !g_program->show_modified(); };
  return {
      Once([] { norv::desktop::mouse_move(main_road::kAway.x, main_road::kAway.y); }),
      Once([] { Click(main_road::kShowTile, 2); }),
      Once([] { Click(road::kDarkRedSwatch); }),
      // The show has changed: Package asks for it to be saved first.
      Once([] { Click(main_road::kPackage); }),
      // Saving over the show asks first, answered by its default, Yes; the package panel follows.
      Once([] { Click(main_road::kSaveAsSave); }, saved),
      // The pointer rests off the buttons once the package is saved, and once the panel closed
      // (the save dialog's answer is dropped only then, when the package is there).
      Step{{save_package, Rest}, [package] { return fs::exists(package); }},
      Step{{[] { norv::desktop::set_modal_dialog_hook({}); }, [] { Click(main_road::kPackageClose); }, Rest}, Always},
      Once([] { Click(main_road::kPanelOk); }),
      Once([] { Click(road::kSlot0, 2); }),
      ClickAndRest(road::kDeletePicture, Items(3)),
      Once([] { Click(main_road::kPanelOk); }),
      Once([] { Click(main_road::kSave); }),
      Once([] { Click(main_road::kSaveAsSave); }, saved),
  };
}

}  // namespace

int main(int argc, char** argv) {
  // The second part runs on the show the first saved, named on its command line.
  const bool reopened = tellarion::CommandTail(argc, argv).find("/AUTOLOAD:") != std::string::npos;
  return reopened ? RunReplay(argc, argv, ReopenSteps, road::kReopenSteps)
                  : RunReplay(argc, argv, BuildSteps, road::kBuildSteps);
}
