// The authoring program on the SDL2 display of a real X server (under Xvfb), taken along a second
// road by hand with xdotool (second_road.h): pictures dragged from the bin onto the storyboard,
// between two items and onto the middle of one, an item dragged to a new place, with the screen
// pictured while each of those drags is held (the picture under the pointer, the gap or the half
// gap it opens); Save pressed right after the last drop and the show saved under a name. Then the
// saved show opened with /AUTOLOAD:, a background colour picked on its panel, the show saved over
// itself when Package asks for that first (the replace question answered with Return) and
// packaged through the save dialog, a picture deleted from its own panel and the show saved over
// itself again. After each step the screen inside the main window shows what the headless twin
// showed after the same step (--headless saves those pictures, taking the road with the
// desktop's injectors in the same work folder). The saved show holds the items built, in their
// order, and after the second part the one picture fewer and the colour picked; the package reads
// as a packaged show.
// Arguments: a work folder, the folder of the built programs, and --headless PICTURES or
// --x HEADLESS_PICTURES.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "second_road.h"
#include "x_check_support.h"

namespace {

using namespace tellarion::app::test::x_check;
namespace main_road = tellarion::app::test::main_road;
namespace road = tellarion::app::test::second_road;
using main_road::Point;

fs::path ShowPath(const fs::path& folder) {
  return folder / "content" / "Shows" / (std::string(road::kShowName) + ".tlv");
}
fs::path PackagePath(const fs::path& folder) { return folder / (std::string(road::kShowName) + ".exe"); }

// The base names of the main files of a show file's items, in order.
std::vector<std::string> ItemFiles(const fs::path& show) {
  std::vector<std::string> files;
  for (const auto& [name, keys] : show_sections(read_text(show))) {
    if (name.rfind("[Object ", 0) != 0) continue;
    const std::size_t at = keys.find("Filename=");
    std::string file = at == std::string::npos ? "" : keys.substr(at + 9, keys.find('\n', at) - at - 9);
    files.push_back(file.substr(file.find_last_of("\\/") + 1));
  }
  return files;
}

// The show's own settings keep the background colour picked on its panel.
bool KeepsThePickedColour(const fs::path& show, const char* when) {
  for (const auto& [name, keys] : show_sections(read_text(show)))
    if (name == "[Show Object]" && keys.find(std::string(road::kPickedColourKey) + "\n") != std::string::npos)
      return true;
  return fail(std::string(when) + ", " + show.filename().string() + " does not keep " +
              std::string(road::kPickedColourKey)) == 0;
}

template <std::size_t N>
bool Holds(const fs::path& show, const std::array<std::string_view, N>& items, const char* when) {
  const std::vector<std::string> files = ItemFiles(show);
  std::string found, wanted;
  for (const std::string& file : files) found += file + " ";
  for (std::string_view item : items) wanted += std::string(item) + " ";
  if (found == wanted) return true;
  return fail(std::string(when) + ", " + show.filename().string() + " holds " + found + "instead of " + wanted) == 0;
}

// The twin's run of one part, with its pictures saved into `pictures`; 0 when it ended with 0.
int ReplayPart(const fs::path& folder, const fs::path& bin, const std::vector<std::string>& args, pid_t* pid) {
  if (!start(folder, bin, "tellarion_x_second_replay", args, pid)) return 1;
  const int status = wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0) return fail("the headless run ended with " + std::to_string(status));
  return 0;
}

// Both parts on the headless desktop, in the work folder the X run then takes again.
int Headless(const fs::path& folder, const fs::path& bin, const fs::path& pictures, pid_t* pid) {
  fs::remove_all(pictures);
  if (!prepare_main_road(folder, bin)) return 1;
  setenv("NORV_X_REPLAY_WORK", folder.c_str(), 1);
  setenv("NORV_X_REPLAY_PICTURES", pictures.c_str(), 1);
  if (ReplayPart(folder, bin, {}, pid) != 0) return 1;
  std::error_code copied;
  fs::copy_file(folder / "Program" / kDisplayAnalysis, pictures / kDisplayAnalysis, copied);
  if (copied) return fail("the headless run left no display analysis: " + copied.message());
  if (!Holds(ShowPath(folder), road::kBuiltItems, "built headless")) return 1;
  if (ReplayPart(folder, bin, {"/AUTOLOAD:" + windows_path(ShowPath(folder))}, pid) != 0) return 1;
  if (!Holds(ShowPath(folder), road::kReopenedItems, "reopened headless") ||
      !KeepsThePickedColour(ShowPath(folder), "reopened headless"))
    return 1;
  if (!fs::exists(PackagePath(folder))) return fail("the headless run made no package");
  for (std::string_view step : road::kBuildSteps)
    if (!fs::exists(pictures / (std::string(step) + ".png"))) return fail("no picture after " + std::string(step));
  for (std::string_view step : road::kReopenSteps)
    if (!fs::exists(pictures / (std::string(step) + ".png"))) return fail("no picture after " + std::string(step));
  return 0;
}

// One part of the road on the X screen: the program started with `args`, its steps compared one
// by one with the twin's pictures.
class XRoad {
 public:
  XRoad(const fs::path& folder, const fs::path& headless, pid_t* pid)
      : folder_(folder), headless_(headless), pid_(pid) {}

  bool Start(const fs::path& bin, const std::vector<std::string>& args) {
    if (!start(folder_, bin, "Tellarion", args, pid_)) return false;
    main_ = wait_for_main_window(*pid_);
    if (main_.empty()) {
      const std::string log = read_text(folder_ / "Program" / "TellarionLog.txt");
      return fail("the main window did not appear; the program's log ends: " +
                  log.substr(log.size() > 1500 ? log.size() - 1500 : 0)) == 0;
    }
    if (!wait_centred(main_, &place_)) return fail("the main window did not come to the centre") == 0;
    return true;
  }

  // The screen inside the main window shows what the twin showed after the step (outside
  // `left_out`).
  bool AsHeadless(std::string_view step, const Area& left_out = {}) {
    const std::string name(step);
    norv::desktop::Image wanted;
    if (!norv::desktop::load_png(headless_ / (name + ".png"), &wanted))
      return fail("no headless picture after the step " + name) == 0;
    const fs::path shot = folder_ / (name + ".png");
    long differing = -1;
    wait_until(kPatience, [&] {
      differing = norv::run_program({"import", "-window", "root", shot.string()})
                      ? differing_from(shot, place_.x, place_.y, wanted, left_out)
                      : -1;
      return differing == 0 || !alive(*pid_);
    });
    if (differing == 0) return true;
    return fail("after the step " + name + " the main window differs from the headless picture in " +
                std::to_string(differing) + " pixels (" + shot.string() + ")") == 0;
  }

  bool Click(Point p, std::string_view step, int count = 1) {
    click(place_, p.x, p.y, count);
    return AsHeadless(step);
  }
  // A click whose result shows a panel under the pointer, which then rests off its buttons.
  bool ClickAndRest(Point p, std::string_view step) {
    click(place_, p.x, p.y);
    MoveTo(road::kOffTheButtons);
    return AsHeadless(step);
  }
  void Away() {
    norv::run_program(
        {"xdotool", "mousemove", "--sync", std::to_string(main_road::kAway.x), std::to_string(main_road::kAway.y)});
  }
  // A hand's drag from `from` down and across under the storyboard and up to `to`, the button
  // still held; the screen is then compared with the twin's picture of the held drag.
  bool DragTo(Point from, Point to, std::string_view step) {
    HoldAndMove(from, to);
    return AsHeadless(step, Area{road::kBinX, road::kBinY, road::kBinWidth, road::kBinHeight});
  }
  bool Release(std::string_view step) {
    norv::run_program({"xdotool", "mouseup", "1"});
    return AsHeadless(step);
  }
  bool DropAt(Point from, Point to, std::string_view step) {
    HoldAndMove(from, to);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return Release(step);
  }
  // The button pressed at `from`, and the hand's way down and across under the storyboard and up
  // to `to`, the button still held.
  void HoldAndMove(Point from, Point to) {
    MoveTo(from);
    norv::run_program({"xdotool", "mousedown", "1"});
    const Point under = road::Under(to);
    for (int i = 1; i <= main_road::kDragSteps; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      MoveTo(Point{from.x + (under.x - from.x) * i / main_road::kDragSteps,
                   from.y + (under.y - from.y) * i / main_road::kDragSteps});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    MoveTo(to);
  }
  // The name typed into the save-as panel's path box, which has the keys once it has been clicked.
  bool TypeName(std::string_view step) {
    std::vector<std::string> keys = {"xdotool", "key", "--delay", "100", "End"};
    for (int i = 0; i < main_road::kPathBoxErase; ++i) keys.push_back("BackSpace");
    norv::run_program(keys);
    // A lone Shift first: the first shifted key can otherwise come without its Shift.
    keys = {"xdotool", "key", "--delay", "200", "shift"};
    for (char c : road::kShowName)
      keys.push_back(c >= 'A' && c <= 'Z' ? "shift+" + std::string(1, char(c - 'A' + 'a')) : std::string(1, c));
    norv::run_program(keys);
    return AsHeadless(step);
  }
  // Save in the save-as panel over the show on the disk: the program asks first, and Return
  // answers Yes, the question's default.
  bool SaveOver(const fs::path& show, std::string_view step) {
    const std::string before = read_text(show);
    click(place_, main_road::kSaveAsSave.x, main_road::kSaveAsSave.y);
    if (!wait_until(kPatience,
                    [&] {
                      if (std::string question = first_window("^Tellarion Warning"); !question.empty())
                        press_on(question, "Return");
                      return read_text(show) != before || !alive(*pid_);
                    }) ||
        read_text(show) == before)
      return fail("saving over the show did not write it before the step " + std::string(step)) == 0;
    return AsHeadless(step);
  }

  // Alt+F4 with nothing left to save ends the program with 0.
  bool Close() {
    // Held down after the program has gone, Alt+F4 would close the next one at once.
    press_on(main_, "alt+F4");
    const int status = wait_for_exit(*pid_, kPatience);
    *pid_ = -1;
    return status == 0 || fail("Alt+F4 ended the program with " + std::to_string(status)) == 0;
  }

  const Geometry& place() const { return place_; }

  void MoveTo(Point p) {
    norv::run_program(
        {"xdotool", "mousemove", "--sync", std::to_string(place_.x + p.x), std::to_string(place_.y + p.y)});
  }

 private:
  fs::path folder_, headless_;
  pid_t* pid_;
  std::string main_;
  Geometry place_;
};

int OnX(const fs::path& folder, const fs::path& bin, const fs::path& headless, pid_t* pid) {
  if (!prepare_main_road(folder, bin)) return 1;
  std::error_code copied;
  fs::create_directories(folder / "Program");
  fs::copy_file(headless / kDisplayAnalysis, folder / "Program" / kDisplayAnalysis, copied);
  if (copied) return fail("no display analysis from the headless run: " + copied.message());
  const fs::path show = ShowPath(folder);

  // Building the show: between, onto, moved, and Save right after the last drop.
  {
    XRoad road_x(folder, headless, pid);
    if (!road_x.Start(bin, {})) return 1;
    road_x.Away();
    if (!road_x.AsHeadless("start") || !road_x.Click(main_road::kPictures, "pictures-folder") ||
        !road_x.DropAt(road::kGreyscale, road::kSlot0, "first-picture") ||
        !road_x.DropAt(road::kLandscape, road::kSlot1, "second-picture") ||
        !road_x.DropAt(road::kPortrait, road::kSlot2, "third-picture") ||
        !road_x.DragTo(road::kGreyscale, road::kBetweenFirstAndSecond, "drag-between") ||
        !road_x.Release("dropped-between") || !road_x.DragTo(road::kPortrait, road::kOntoThird, "drag-onto") ||
        !road_x.Release("dropped-onto") || !road_x.DragTo(road::kFirstItem, road::kSlot2, "drag-move") ||
        !road_x.Release("moved") || !road_x.Click(main_road::kSave, "save-as") ||
        !road_x.Click(main_road::kPathBox, "path-box") || !road_x.TypeName("name-typed"))
      return 1;
    click(road_x.place(), main_road::kSaveAsSave.x, main_road::kSaveAsSave.y);
    if (!wait_until(kPatience, [&] { return fs::exists(show) || !alive(*pid); }) || !fs::exists(show))
      return fail("the show was not saved as " + show.string());
    if (!road_x.AsHeadless("saved") || !road_x.Close()) return 1;
  }
  if (!Holds(show, road::kBuiltItems, "built by hand")) return 1;

  // The saved show opened on the command line: a colour, saved again when Package asks for it,
  // the package, a picture deleted, saved again.
  {
    XRoad road_x(folder, headless, pid);
    if (!road_x.Start(bin, {"/AUTOLOAD:" + windows_path(show)})) return 1;
    road_x.Away();
    if (!road_x.AsHeadless("autoloaded") || !road_x.Click(main_road::kShowTile, "show-panel", 2) ||
        !road_x.Click(road::kDarkRedSwatch, "colour-picked") ||
        !road_x.Click(main_road::kPackage, "package-asks-save") || !road_x.SaveOver(show, "package-panel"))
      return 1;
    click(road_x.place(), main_road::kSavePackage.x, main_road::kSavePackage.y);
    if (!save_through_dialog("^Save a self-extracting archive$", PackagePath(folder), *pid)) return 1;
    road_x.MoveTo(road::kOffTheButtons);
    if (!road_x.AsHeadless("package-saved") || !road_x.ClickAndRest(main_road::kPackageClose, "package-closed") ||
        !road_x.Click(main_road::kPanelOk, "panel-closed") || !road_x.Click(road::kSlot0, "picture-panel", 2) ||
        !road_x.ClickAndRest(road::kDeletePicture, "picture-deleted") ||
        !road_x.Click(main_road::kPanelOk, "picture-panel-closed") || !road_x.Click(main_road::kSave, "save-again") ||
        !road_x.SaveOver(show, "resaved") || !road_x.Close())
      return 1;
  }
  if (!Holds(show, road::kReopenedItems, "reopened by hand") || !KeepsThePickedColour(show, "reopened by hand"))
    return 1;

  // The package reads as a packaged show.
  if (!norv::run_program({"/usr/bin/python3",
                          (fs::path(NORV_SOURCE_DIR) / "tools" / "packshow" / "tests" / "read_package.py").string(),
                          PackagePath(folder).string(), (folder / "read_package").string()}))
    return fail(PackagePath(folder).filename().string() + " does not read as a packaged show");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  check_name() = "tellarion_x_second_road";
  if (argc < 5)
    return fail(
        "usage: tellarion_x_second_road WORK_FOLDER PROGRAM_FOLDER --headless PICTURES | --x HEADLESS_PICTURES");
  const fs::path folder = argv[1];
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string mode = argv[3];
  pid_t pid = -1;
  const int result = mode == "--headless" ? Headless(folder, argv[2], argv[4], &pid)
                     : mode == "--x"      ? OnX(folder, argv[2], argv[4], &pid)
                                          : fail("no such mode: " + mode);
  if (pid > 0) wait_for_exit(pid, 0);
  if (result == 0)
    std::puts(mode == "--headless"
                  ? "tellarion_x_second_road: the headless run took the second road and pictured each step"
                  : "tellarion_x_second_road: the second road by hand looked as headless at each step, saved, "
                    "reopened, packaged and saved again as built");
  return result;
}
