// The authoring program on the SDL2 display of a real X server (under Xvfb), as a person starts
// it: the boxes the engine's first start may show are answered with Return, the main window
// appears centred on the screen at 640 x 480 with its title (--centred), the screenshot that
// ImageMagick's import takes of it shows the picture that the same program left on the headless
// desktop (--headless-picture saves that picture), End, Home and Escape with nothing to play leave
// the program running, and Alt+F4 ends it with status 0.
// With --edited, the program runs with a loaded show it has changed: Alt+F4 asks whether to save
// the changes, Return answers Yes, a click on "Save" in the save-as panel writes the show, and the
// program ends with status 0.
// With --properties, the program runs with a loaded show of three pictures: a double click on the
// first storyboard slot opens the property window at its place, Tab, Tab and Shift+Tab each put a
// new one in its place (never two at once), and Alt+F4 ends the program with it open.
// With --video-mode, "Video Mode" on the show's property panel switches the screen to 640 x 480
// (a full-screen window showing the small desktop scaled) and a second click switches it back.
// With --main-road, a show is built with the mouse from a content folder, saved and packaged, and
// the screen is compared after each step with the pictures --main-road-headless saved (the same
// steps on the headless desktop); the player plays the show and the opener unpacks the package
// (see check_main_road).
// Arguments: a work folder, the folder of the built programs, and --centred HEADLESS_PNG,
// --headless-picture PNG, --edited, --properties, --video-mode, --main-road HEADLESS_FOLDER or
// --main-road-headless FOLDER.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "main_road.h"
#include "norv/desktop_test.h"
#include "norv/run_program.h"
#include "x_check_support.h"

namespace {

using namespace tellarion::app::test::x_check;
namespace road = tellarion::app::test::main_road;

int check_edited(const fs::path& folder, const fs::path& bin, pid_t* pid) {
  const fs::path show = folder / "Trip.tlv";
  write_picture(folder / "Sea.bmp");
  std::ofstream(show) << "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\n\n[Object 0]\nFilename=Sea.bmp\n";
  const fs::path save_rect = folder / "save_rect.txt", edited = folder / "edited.txt";
  fs::remove(save_rect);
  fs::remove(edited);
  setenv("NORV_X_SAVE_RECT", save_rect.c_str(), 1);
  setenv("NORV_X_EDITED", edited.c_str(), 1);
  if (!start(folder, bin, "tellarion_x_edit", {"/AUTOLOAD:" + windows_path(show)}, pid)) return 1;
  const std::string main = wait_for_main_window(*pid);
  if (main.empty()) return fail("the main window did not appear");
  // The show is changed a moment after it is read: an Alt+F4 before that rightly asks nothing.
  if (!wait_until(kPatience, [&] { return fs::exists(edited) || !alive(*pid); }) || !fs::exists(edited))
    return fail("the program did not change the loaded show");

  // The window goes only once the question is answered and the panel closed.
  key(main, "alt+F4");
  // Every other visible window with the program's title, found afresh at each look: a window seen
  // once (one the program shows for a moment) need not be the box that asks.
  auto other_windows = [&] {
    std::vector<std::string> others;
    std::istringstream found(norv::program_output({"xdotool", "search", "--onlyvisible", "--name", kMainTitle}));
    for (std::string window; found >> window;)
      if (window != main) others.push_back(window);
    return others;
  };
  auto windows_now = [&] {
    return norv::program_output({"xdotool", "search", "--onlyvisible", "--name", ".", "getwindowname", "%@"});
  };
  if (!wait_until(kPatience, [&] { return !other_windows().empty() || !alive(*pid); }) || other_windows().empty()) {
    if (!alive(*pid)) return fail("Alt+F4 on an edited show ended the program without asking");
    norv::run_program({"import", "-window", "root", (folder / "asked_nothing.png").string()});
    return fail("Alt+F4 on an edited show asked nothing; windows: " + windows_now());
  }
  // Return answers Yes, the default button; a key that came before the box could take it is
  // pressed again while a box is there. The press goes to the focused box as a whole-screen key,
  // so that the box going on the press cannot leave Return held down.
  std::ifstream where;
  long left = 0, top = 0, right = 0, bottom = 0;
  if (!wait_until(kPatience, [&] {
        where = std::ifstream(save_rect);
        if (where >> left >> top >> right >> bottom) return true;
        if (const auto others = other_windows(); !others.empty()) press_on(others.front(), "Return");
        return !alive(*pid);
      }) ||
      right <= left) {
    norv::run_program({"import", "-window", "root", (folder / "no_save_panel.png").string()});
    return fail("Yes did not open the save-as panel; windows: " + windows_now());
  }
  if (!alive(*pid)) return fail("the program ended before the show was saved");
  const std::string x = std::to_string((left + right) / 2), y = std::to_string((top + bottom) / 2);
  if (!norv::run_program({"xdotool", "mousemove", "--sync", x, y, "click", "1"}))
    return fail("xdotool could not click Save");
  const int status = wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0) return fail("saving before the end did not end the program with 0 but " + std::to_string(status));
  if (!fs::exists(folder / "Program" / "Shows" / "Trip.tlv")) return fail("the show was not written");
  return 0;
}

// The program on the headless desktop saves its main window's picture. The X check runs its
// program from the same work folder, so that the folder path the main panel shows is the same.
int save_headless_picture(const fs::path& folder, const fs::path& bin, const fs::path& picture, pid_t* pid) {
  fs::remove(picture);
  setenv("NORV_X_MAIN_PICTURE", picture.c_str(), 1);
  if (!start(folder, bin, "tellarion_x_picture", {}, pid)) return 1;
  const int status = wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0 || !fs::exists(picture)) return fail("the headless run saved no picture (" + std::to_string(status) + ")");
  return 0;
}

int check(const fs::path& folder, const fs::path& bin, const fs::path& headless_picture, pid_t* pid) {
  norv::desktop::Image wanted;
  if (!norv::desktop::load_png(headless_picture, &wanted)) return fail("cannot read the headless picture");
  if (!start(folder, bin, "Tellarion", {}, pid)) return 1;
  const std::string main = wait_for_main_window(*pid);
  if (main.empty()) return fail("the main window did not appear");

  // The window can be shown before the program has moved it to the centre, so its place is waited for.
  Geometry place;
  if (!wait_centred(main, &place))
    return fail("the main window is at " + std::to_string(place.x) + "," + std::to_string(place.y) + " size " +
                std::to_string(place.width) + "x" + std::to_string(place.height) + ", not centred at 640 x 480");
  const int x = place.x, y = place.y;
  // The panel draws the window: its picture has more than the one colour of an empty screen.
  const fs::path shot = folder / "main.png";
  int colours = 0;
  wait_until(kPatience, [&] {
    colours = norv::run_program({"import", "-window", "root", shot.string()}) ? colours_in(shot, x, y, 640, 480) : -1;
    return colours > 1;
  });
  if (colours <= 1) return fail("the main window shows nothing of the main panel (" + std::to_string(colours) + ")");
  // Once the program has drawn everything, the screen shows what the headless desktop showed.
  long differing = -1;
  wait_until(kPatience, [&] {
    differing = norv::run_program({"import", "-window", "root", shot.string()}) ? differing_from(shot, x, y, wanted) : -1;
    return differing == 0;
  });
  if (differing != 0)
    return fail("the main window on the screen differs from the headless picture in " + std::to_string(differing) +
                " pixels (" + shot.string() + ")");

  for (const char* keys : {"End", "Home", "Escape"}) {
    if (!key(main, keys)) return fail(std::string("xdotool could not press ") + keys);
    if (!alive(*pid)) return fail(std::string(keys) + " ended the program");
  }
  if (first_window(kMainTitle).empty()) return fail("the main window went after End, Home and Escape");
  // The window goes on the key's press: xdotool may then fail to send its release to it.
  key(main, "alt+F4");
  const int status = wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0) return fail("Alt+F4 did not end the program with 0 but " + std::to_string(status));
  return 0;
}

// The one visible window (not the main window, not the screen's root) at the property window's
// place; empty while there is none, "several" while there are more.
std::string property_window(const std::string& main, const Geometry& main_place) {
  std::istringstream found(norv::program_output({"xdotool", "search", "--onlyvisible", "--name", ".*"}));
  std::string result;
  for (std::string window; found >> window;) {
    if (window == main) continue;
    const Geometry g = geometry_of(window);
    if (g.x == main_place.x + 208 && g.y == main_place.y + 192 && g.width == 380 && g.height == 275)
      result = result.empty() ? window : "several";
  }
  return result;
}

int check_properties(const fs::path& folder, const fs::path& bin, pid_t* pid) {
  const fs::path show = folder / "Trip.tlv";
  std::string text = "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n";
  for (int i = 0; i < 3; ++i) {
    const std::string name = "p" + std::to_string(i) + ".bmp";
    write_picture(folder / name);
    text += "\n[Object " + std::to_string(i) + "]\nFilename=" + name + "\nType=2\n";
  }
  std::ofstream(show) << text;
  if (!start(folder, bin, "Tellarion", {"/AUTOLOAD:" + windows_path(show)}, pid)) return 1;
  const std::string main = wait_for_main_window(*pid);
  if (main.empty()) return fail("the main window did not appear");
  Geometry place;
  if (!wait_centred(main, &place)) return fail("the main window did not come to the centre");

  // A double click on the storyboard's first slot opens the property window at its place.
  const std::string slot_x = std::to_string(place.x + 50 + 40), slot_y = std::to_string(place.y + 24 + 30);
  if (!norv::run_program({"xdotool", "mousemove", "--sync", slot_x, slot_y, "click", "--repeat", "2", "--delay",
                          "80", "1"}))
    return fail("xdotool could not double-click the storyboard");
  std::string shown;
  if (!wait_until(kPatience, [&] { return !(shown = property_window(main, place)).empty() || !alive(*pid); }) ||
      shown.empty() || shown == "several")
    return fail("a double click on the first slot opened no property window (" + shown + ")");
  const fs::path shot = folder / "properties.png";
  int colours = 0;
  wait_until(kPatience, [&] {
    colours = norv::run_program({"import", "-window", "root", shot.string()})
                  ? colours_in(shot, place.x + 208, place.y + 192, 380, 275)
                  : -1;
    return colours > 1;
  });
  if (colours <= 1) return fail("the property window shows no panel");

  // Tab and Shift+Tab put a new window with the next item's panel in the old one's place.
  for (const char* keys : {"Tab", "Tab", "shift+Tab"}) {
    const std::string before = shown;
    if (!key(main, keys)) return fail(std::string("xdotool could not press ") + keys);
    if (!wait_until(kPatience, [&] {
          shown = property_window(main, place);
          return (!shown.empty() && shown != before && shown != "several") || !alive(*pid);
        }) ||
        shown == before || shown.empty() || shown == "several")
      return fail(std::string(keys) + " did not move the property window on (" + shown + ")");
  }
  // The program ends with its property window open and nothing to save.
  key(main, "alt+F4");
  const int status = wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0) return fail("Alt+F4 with the property window open ended with " + std::to_string(status));
  return 0;
}

// Pixels of the 640 x 480 desktop at the main window's place in `before` (shown 1:1) that the
// full screen in `after` does not show, scaled by `scale`, above row `rows`; -1 when a picture
// cannot be read. Each pixel is sought in the middle of the screen pixels it became.
long scaled_differing(const fs::path& before, const Geometry& main, const fs::path& after, double scale, int rows) {
  norv::desktop::Image small, large;
  if (!norv::desktop::load_png(before, &small) || !norv::desktop::load_png(after, &large)) return -1;
  long differing = 0;
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < 640; ++column) {
      const int x = int((column + 0.5) * scale), y = int((row + 0.5) * scale);
      if (x >= large.width || y >= large.height || main.x + column >= small.width || main.y + row >= small.height)
        return -1;
      const std::uint32_t a = small.at(main.x + column, main.y + row), b = large.at(x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) {
          ++differing;
          break;
        }
    }
  return differing;
}

// A visible window of the program over the whole 1024 x 768 screen (not the screen's root
// window): the desktop shown at another mode.
std::string full_screen_window() {
  std::istringstream found(norv::program_output({"xdotool", "search", "--onlyvisible", "--class", "Tellarion"}));
  for (std::string window; found >> window;) {
    const Geometry g = geometry_of(window);
    if (g.x == 0 && g.y == 0 && g.width == 1024 && g.height == 768) return window;
  }
  return {};
}

// "Video Mode" on the show's property panel switches the screen to 640 x 480, which an X screen
// of 1024 x 768 shows as a full-screen window with the desktop scaled to fit: the main window,
// centred again on the small screen, fills it. A second click there switches back: the main
// window is centred on the large screen again.
int check_video_mode(const fs::path& folder, const fs::path& bin, pid_t* pid) {
  if (!start(folder, bin, "Tellarion", {}, pid)) return 1;
  const std::string main = wait_for_main_window(*pid);
  if (main.empty()) return fail("the main window did not appear");
  Geometry place;
  if (!wait_centred(main, &place)) return fail("the main window did not come to the centre");
  // "Options" opens the show's property panel. On a busy machine a click that comes before the
  // program's panel takes clicks is lost: it is given again while no property window has come.
  const auto click_options = [&] {
    return norv::run_program({"xdotool", "mousemove", "--sync", std::to_string(place.x + 4 + 44),
                              std::to_string(place.y + 442 + 10), "click", "1"});
  };
  if (!click_options()) return fail("xdotool could not click Options");
  std::string shown;
  auto next_click = Clock::now() + std::chrono::seconds(15);
  if (!wait_until(kPatience,
                  [&] {
                    if (!(shown = property_window(main, place)).empty() || !alive(*pid)) return true;
                    if (Clock::now() >= next_click) {
                      click_options();
                      next_click = Clock::now() + std::chrono::seconds(15);
                    }
                    return false;
                  }) ||
      shown.empty() || shown == "several")
    return fail("Options opened no property window (" + shown + ")");
  const fs::path before = folder / "before.png";
  int colours = 0;
  wait_until(kPatience, [&] {
    colours = norv::run_program({"import", "-window", "root", before.string()})
                  ? colours_in(before, place.x + 208, place.y + 192, 380, 275)
                  : -1;
    return colours > 1;
  });
  if (colours <= 1) return fail("the property window shows no panel");

  // "Video Mode" lies at (244, 128) in the property panel, 16 x 12 (TellarionShowProperties.json).
  const int button_x = 208 + 244 + 8, button_y = 192 + 128 + 6;
  if (!norv::run_program({"xdotool", "mousemove", "--sync", std::to_string(place.x + button_x),
                          std::to_string(place.y + button_y), "click", "1"}))
    return fail("xdotool could not click Video Mode");
  std::string screen;
  if (!wait_until(kPatience, [&] { return !(screen = full_screen_window()).empty() || !alive(*pid); }) || screen.empty())
    return fail("Video Mode showed no full-screen window");
  // The main window, at (0, 0) of the small screen, fills the top of the large one, 1.6 times as
  // large; the property window covers it from row 192 down.
  const fs::path after = folder / "video_mode.png";
  long differing = -1;
  wait_until(kPatience, [&] {
    differing = norv::run_program({"import", "-window", "root", after.string()})
                    ? scaled_differing(before, place, after, 1024.0 / 640.0, 190)
                    : -1;
    return differing >= 0 && differing < 640 * 190 / 100;
  });
  if (differing < 0 || differing >= 640 * 190 / 100)
    return fail("the full screen does not show the main window scaled (" + std::to_string(differing) + " pixels differ, " +
                after.string() + ")");

  // Back: the button, where the scaled screen shows it.
  if (!norv::run_program({"xdotool", "mousemove", "--sync", std::to_string(int(button_x * 1.6)),
                          std::to_string(int(button_y * 1.6)), "click", "1"}))
    return fail("xdotool could not click Video Mode on the full screen");
  if (!wait_until(kPatience, [&] { return full_screen_window().empty() || !alive(*pid); }) || !alive(*pid)) {
    norv::run_program({"import", "-window", "root", (folder / "not_back.png").string()});
    return fail("the second click on Video Mode did not switch back");
  }
  const std::string again = wait_for_main_window(*pid);
  if (again.empty() || !wait_centred(again, &place)) return fail("the main window did not come back to the centre");
  key(again, "alt+F4");
  const int status = wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0) return fail("Alt+F4 after the video mode ended with " + std::to_string(status));
  return 0;
}




// The main road on the headless desktop: the stand-in takes the steps with the desktop's
// injectors and saves a picture of the main window after each into `pictures`.
int replay_main_road(const fs::path& folder, const fs::path& bin, const fs::path& pictures, pid_t* pid) {
  fs::remove_all(pictures);
  if (!prepare_main_road(folder, bin)) return 1;
  setenv("NORV_X_REPLAY_WORK", folder.c_str(), 1);
  setenv("NORV_X_REPLAY_PICTURES", pictures.c_str(), 1);
  if (!start(folder, bin, "tellarion_x_replay", {}, pid)) return 1;
  const int status = wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0) return fail("the headless run of the main road ended with " + std::to_string(status));
  // The engine's display analysis decides which colour depth the show's panel offers; the X run
  // starts from the one made here (on the virtual clock), not from timings of a busy X server.
  std::error_code copied;
  fs::copy_file(folder / "Program" / kDisplayAnalysis, pictures / kDisplayAnalysis, copied);
  if (copied) return fail("the headless run left no display analysis: " + copied.message());
  for (std::string_view step : road::kSteps)
    if (!fs::exists(pictures / (std::string(step) + ".png")))
      return fail("the headless run saved no picture after the step " + std::string(step));
  return 0;
}

// The way a user builds a show with the mouse: two pictures dragged from the bin onto the
// storyboard, the effect double-clicked in (between them), the sound dragged onto the first
// picture, the third picture dropped past the last item from another program, Loop set on the
// show's panel, the show saved as "E2E", its package saved through the save dialog as E2E.exe,
// Help pressed and the program closed. After each step the screen shows, inside the main window,
// what the headless run of the same steps showed (pictures in `headless`). The saved show then
// holds what was built, the player plays it once to its end, and the package reads as a packaged
// show that the opener unpacks.
int check_main_road(const fs::path& folder, const fs::path& bin, const fs::path& headless, pid_t* pid) {
  const fs::path content = folder / "content";
  const fs::path starts = folder / "starts.log";
  const fs::path player = folder / "Program" / "TellarionPlayer";
  if (!prepare_main_road(folder, bin)) return 1;
  std::error_code copied;
  fs::create_directories(folder / "Program");
  fs::copy_file(headless / kDisplayAnalysis, folder / "Program" / kDisplayAnalysis, copied);
  if (copied) return fail("no display analysis from the headless run: " + copied.message());
  if (!start(folder, bin, "Tellarion", {}, pid)) return 1;
  const std::string main = wait_for_main_window(*pid);
  if (main.empty()) return fail("the main window did not appear");
  Geometry place;
  if (!wait_centred(main, &place)) return fail("the main window did not come to the centre");

  // Each step's result is waited for as the screen showing the headless run's picture: the
  // next step's input then finds the program where the headless run found it.
  std::size_t steps_seen = 0;
  auto as_headless = [&](std::string_view step) {
    const std::string name(step);
    if (steps_seen >= road::kSteps.size() || road::kSteps[steps_seen] != step)
      return fail("the step " + name + " is not the next of the headless run") == 0;
    ++steps_seen;
    norv::desktop::Image wanted;
    if (!norv::desktop::load_png(headless / (name + ".png"), &wanted))
      return fail("no headless picture after the step " + name) == 0;
    const fs::path shot = folder / (name + ".png");
    long differing = -1;
    wait_until(kPatience, [&] {
      differing = norv::run_program({"import", "-window", "root", shot.string()}) ? differing_from(shot, place.x, place.y, wanted) : -1;
      return differing == 0 || !alive(*pid);
    });
    if (differing == 0) return true;
    return fail("after the step " + name + " the main window differs from the headless picture in " +
                std::to_string(differing) + " pixels (" + shot.string() + ")") == 0;
  };
  // A click (or double click) on a point of the main window, and what the screen then shows.
  auto click_step = [&](road::Point p, std::string_view step, int count = 1) {
    click(place, p.x, p.y, count);
    return as_headless(step);
  };

  norv::run_program({"xdotool", "mousemove", "--sync", std::to_string(road::kAway.x), std::to_string(road::kAway.y)});
  if (!as_headless("start")) return 1;
  if (!click_step(road::kPictures, "pictures-folder")) return 1;
  drag(place, road::kBinItem[0], road::kBinRow, road::kSlot[0], road::kSlotRow);
  if (!as_headless("first-picture")) return 1;
  drag(place, road::kBinItem[1], road::kBinRow, road::kSlot[1], road::kSlotRow);
  if (!as_headless("second-picture")) return 1;
  if (!click_step(road::kEffects, "effects-folder")) return 1;
  // The effect goes between the pictures.
  click(place, road::kBinItem[0], road::kBinRow, 2);
  if (!as_headless("effect")) return 1;
  // The sounds folder lists the recorded-sounds folder first.
  if (!click_step(road::kSounds, "sounds-folder")) return 1;
  drag(place, road::kBinItem[1], road::kBinRow, road::kSlot[0], road::kSlotRow);
  // The drag's own window must have gone before another program's drag looks for the window
  // under the pointer: it would find that window, which is taking files too.
  if (!as_headless("sound")) return 1;

  // The third picture comes from another program: dragged in from the right and dropped on the
  // storyboard past its last item.
  std::vector<std::string> from_outside = {(bin / "xdnd_source").string()};
  for (road::Point p : road::kDropPath)
    from_outside.push_back(std::to_string(place.x + p.x) + "," + std::to_string(place.y + p.y));
  from_outside.push_back("--");
  from_outside.push_back((content / "Pictures" / "Portrait.jpg").string());
  if (!norv::run_program(from_outside)) return fail("the drag from another program did not end with a drop");
  if (!as_headless("dropped")) return 1;

  // The show's panel: Loop, then OK.
  if (!click_step(road::kShowTile, "show-panel", 2)) return 1;
  if (!click_step(road::kLoop, "loop")) return 1;
  if (!click_step(road::kPanelOk, "panel-closed")) return 1;

  // Save, with the name typed into the save-as panel's path box: the keys go to the window under
  // the pointer, once the box shows that it has taken the click.
  if (!click_step(road::kSave, "save-as")) return 1;
  if (!click_step(road::kPathBox, "path-box")) return 1;
  std::vector<std::string> keys = {"xdotool", "key", "--delay", "100", "End"};
  for (int i = 0; i < road::kPathBoxErase; ++i) keys.push_back("BackSpace");
  norv::run_program(keys);
  // A lone Shift first: the first shifted key can otherwise come without its Shift.
  norv::run_program({"xdotool", "key", "--delay", "200", "shift", "shift+e", "2", "shift+e"});
  if (!as_headless("name-typed")) return 1;
  click(place, road::kSaveAsSave.x, road::kSaveAsSave.y);
  const fs::path saved = content / "Shows" / "E2E.tlv";
  if (!wait_until(kPatience, [&] { return fs::exists(saved) || !alive(*pid); }) || !fs::exists(saved)) {
    std::string names;
    for (const auto& entry : fs::directory_iterator(content / "Shows")) names += " " + entry.path().filename().string();
    return fail("the show was not saved as E2E.tlv; Shows holds" + names);
  }
  if (!as_headless("saved")) return 1;

  // The package: the show's panel, its Package button, then Save Package, and the name typed into
  // the save dialog.
  if (!click_step(road::kShowTile, "show-panel-again", 2)) return 1;
  if (!click_step(road::kPackage, "package-panel")) return 1;
  click(place, road::kSavePackage.x, road::kSavePackage.y);
  const fs::path package = folder / "E2E.exe";
  if (!save_through_dialog("^Save a self-extracting archive$", package, *pid)) return 1;
  if (!as_headless("package-saved")) return 1;
  // Close, then the show's panel's OK.
  if (!click_step(road::kPackageClose, "package-closed")) return 1;
  if (!click_step(road::kPanelOk, "show-panel-closed")) return 1;

  click(place, road::kHelp.x, road::kHelp.y);
  if (!wait_until(kPatience, [&] { return read_text(starts).find("tellar.htm") != std::string::npos; }))
    return fail("Help did not start the help host on its main page: " + read_text(starts));
  if (!as_headless("help")) return 1;
  unsetenv("NORV_PROCESS_LOG");
  key(main, "alt+F4");
  const int status = wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0) return fail("Alt+F4 after saving ended the program with " + std::to_string(status));

  // The saved show: the picture with its sound, the effect, the second picture, the dropped
  // picture; Loop set.
  const ShowContents built = read_show(saved);
  if (built.types != "2 5 2 2 ") return fail("E2E.tlv holds the items of types " + built.types + "instead of 2 5 2 2");
  if (built.first_item.find("SoundFilename=") == std::string::npos) return fail("the first picture has no sound");
  if (built.show_object.find("Loop=true") == std::string::npos) return fail("the show does not loop");

  // The player, started in the content folder with the show's name, plays it once to its end
  // headless on the virtual clock; so does the opener, which starts the player when it has
  // unpacked the package.
  setenv("NORV_DISPLAY", "headless", 1);
  setenv("NORV_CLOCK", "virtual", 1);
  const int played = run_in(content, {player.string(), "Shows/E2E.tlv"}, kPatience);
  if (played != 0) return fail("the player did not play E2E.tlv to its end but ended with " + std::to_string(played));

  // The package reads as a packaged show, and the opener unpacks the show and its content.
  const fs::path read_out = folder / "read_package";
  if (!norv::run_program({"/usr/bin/python3", (fs::path(NORV_SOURCE_DIR) / "tools" / "packshow" / "tests" /
                                               "read_package.py").string(),
                          package.string(), read_out.string()}))
    return fail("E2E.exe does not read as a packaged show");
  const fs::path unpacked = folder / "unpacked";
  if (run_in(folder, {(bin / "selfopener").string(), "--unpack", package.string(), "--to", unpacked.string(), "--temp",
                      (folder / "install").string()},
             kPatience) != 0)
    return fail("the opener did not unpack E2E.exe");
  int files = 0;
  fs::path unpacked_show;
  for (const auto& entry : fs::recursive_directory_iterator(unpacked)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    if (entry.path().filename() == "E2E.tlv") unpacked_show = entry.path();
  }
  if (unpacked_show.empty()) return fail("the unpacked package holds no E2E.tlv");
  if (const std::string types = read_show(unpacked_show).types; types != "2 5 2 2 ")
    return fail("the unpacked E2E.tlv holds the items of types " + types + "instead of 2 5 2 2");
  if (files < 5) return fail("the unpacked package holds " + std::to_string(files) + " files, fewer than five");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4)
    return fail("usage: tellarion_x_check WORK_FOLDER PROGRAM_FOLDER --centred HEADLESS_PNG | --headless-picture PNG | "
                "--edited | --properties | --video-mode | --main-road HEADLESS_FOLDER | --main-road-headless FOLDER");
  const fs::path folder = argv[1];
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string mode = argc > 3 ? argv[3] : "";
  pid_t pid = -1;
  const int result = mode == "--edited"             ? check_edited(folder, argv[2], &pid)
                     : mode == "--properties"       ? check_properties(folder, argv[2], &pid)
                     : mode == "--video-mode"       ? check_video_mode(folder, argv[2], &pid)
                     : mode == "--main-road" && argc > 4 ? check_main_road(folder, argv[2], argv[4], &pid)
                     : mode == "--main-road-headless" && argc > 4 ? replay_main_road(folder, argv[2], argv[4], &pid)
                     : mode == "--headless-picture" && argc > 4 ? save_headless_picture(folder, argv[2], argv[4], &pid)
                     : mode == "--centred" && argc > 4 ? check(folder, argv[2], argv[4], &pid)
                                                       : fail("no such check: " + mode);
  if (pid > 0) wait_for_exit(pid, 0);
  if (result == 0)
    std::puts(mode == "--edited"       ? "tellarion_x_check: Alt+F4 on an edited show asked, saved it and ended"
              : mode == "--main-road"  ? "tellarion_x_check: a show built with the mouse looked as headless at each step, was saved, packaged and played as built"
              : mode == "--main-road-headless" ? "tellarion_x_check: the headless run of the main road saved a picture after each step"
              : mode == "--properties" ? "tellarion_x_check: the property window opened and followed Tab and Shift+Tab"
              : mode == "--video-mode" ? "tellarion_x_check: Video Mode switched the screen to 640 x 480 and back"
              : mode == "--headless-picture" ? "tellarion_x_check: the headless run saved its main window's picture"
                                       : "tellarion_x_check: the main window came centred as the headless picture, took its keys and closed on Alt+F4");
  return result;
}
