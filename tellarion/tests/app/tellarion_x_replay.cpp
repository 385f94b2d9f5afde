// The authoring program for the X check of the main road, on the headless desktop: the steps
// the X check takes with xdotool taken again with the desktop's injectors, a picture of the main
// window after each (x_replay.h). NORV_X_REPLAY_WORK names the work folder the X check prepared
// (its content folder, the start log and the package's place).
#include <filesystem>
#include <string>
#include <vector>

#include "main_road.h"
#include "x_replay.h"

namespace {

namespace fs = std::filesystem;
namespace road = tellarion::app::test::main_road;
using namespace tellarion::app::test::x_replay;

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
      TypeName(road::kShowName, road::kPathBoxErase),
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

}  // namespace

int main(int argc, char** argv) { return RunReplay(argc, argv, Steps, road::kSteps); }
