// Names typed into the authoring program's save-as panel on a real X server (under Xvfb), as a
// person types them, and the panels that answer them.
// With --typed LAYOUT ("de" or "fr"): the keyboard layout is set before the program starts; Save
// opens the panel over a loaded show, the name in the box is erased, the sentence is typed with the
// layout's own keys (direct keys, dead keys) and Save saves. The Shows folder must then hold
// "<sentence>.tlv", byte for byte, beside the untouched show.
// With --typed-return LAYOUT: the same, with no click at all in the panel: the box has the typing
// as the panel opens, the sentence replaces the name it offers, and Return saves.
// With --escape: on the German layout the sentence is typed into the box as the panel opens, and
// Escape closes the panel; nothing is written, and the program ends as a program with an
// unchanged show does.
// With --long-name: a name of 248 letters is refused with a message that says it is too long, and
// the show that is open is left as it was; Cancel closes the panel.
// With --bad-name: "a:b?c" is refused with a message naming the file and the character a name
// cannot hold; Cancel closes the panel.
// With --sound-ends: on the sound panel of a picture with a narration, Play plays it; once it has
// ended the property window is still beside the bin (main window + 208,192), where its Cancel
// closes it.
// Arguments: a work folder, the folder of the built programs, the mode (and the layout).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "main_road.h"
#include "norv/desktop_test.h"
#include "norv/layout_typing.h"
#include "norv/run_program.h"
#include "x_check_support.h"

namespace {

using namespace tellarion::app::test::x_check;
namespace road = tellarion::app::test::main_road;
namespace typing = norv::layout_typing;

// The save-as and property windows stand at this offset from the main window, 380 x 275.
constexpr int kPanelX = 208, kPanelY = 192, kPanelWidth = 380, kPanelHeight = 275;
// The save-as panel's Cancel, the Shows folder button, and the picture panel's "Sound
// Properties", the sound panel's Play and Cancel, in the main window's client area.
constexpr road::Point kSaveAsCancel{kPanelX + 286 + 44, kPanelY + 248 + 11};
constexpr road::Point kShowsButton{4 + 46, 282 + 12};
constexpr road::Point kSoundProperties{kPanelX + 203 + 8, kPanelY + 210 + 6};
constexpr road::Point kSoundPlay{kPanelX + 338 + 8, kPanelY + 112 + 6};
constexpr road::Point kSoundCancel{kPanelX + 284 + 39, kPanelY + 242 + 10};
// The first storyboard slot.
constexpr road::Point kFirstSlot{50 + 40, 24 + 30};

// The work folder: a content folder (main road's) whose Shows folder holds Trip.tlv, a show of
// one picture (with the narration given), and the program's settings asking for a log of errors.
struct Work {
  fs::path folder, shows, trip, log;
  std::string trip_bytes;
};

std::optional<Work> prepare(const fs::path& folder, const fs::path& bin, const std::string& narration = {}) {
  if (!prepare_main_road(folder, bin)) return std::nullopt;
  Work work{folder, folder / "content" / "Shows", folder / "content" / "Shows" / "Trip.tlv",
            folder / "Program" / "TellarionLog.txt", {}};
  std::string show = "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n\n[Object 0]\nFilename=" +
                     windows_path(folder / "content" / "Pictures" / "Landscape.jpg") + "\nType=2\n";
  if (!narration.empty()) show += "SoundFilename=" + narration + "\n";
  std::ofstream(work.trip, std::ios::binary) << show;
  work.trip_bytes = show;
  fs::create_directories(folder / "Program");
  std::ofstream(folder / "Program" / "Tellarion.ini") << "Logging Level=1\n";
  return work;
}

// The visible windows of the program's process.
std::vector<std::string> windows_of(pid_t pid) {
  std::istringstream found(
      norv::program_output({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}));
  std::vector<std::string> windows;
  for (std::string window; found >> window;) windows.push_back(window);
  return windows;
}

// The one visible window of the program at the panels' place beside the bin; empty while none.
std::string panel_window(pid_t pid, const Geometry& main) {
  for (const std::string& window : windows_of(pid)) {
    const Geometry g = geometry_of(window);
    if (g.x == main.x + kPanelX && g.y == main.y + kPanelY && g.width == kPanelWidth && g.height == kPanelHeight)
      return window;
  }
  return {};
}

// A visible window of the program that is neither the main window nor one of `known`.
std::string other_window(pid_t pid, const std::string& main, const std::vector<std::string>& known) {
  for (const std::string& window : windows_of(pid))
    if (window != main && std::find(known.begin(), known.end(), window) == known.end()) return window;
  return {};
}

struct Running {
  std::string main;
  Geometry place;
};

std::optional<Running> start_with_trip(const Work& work, const fs::path& bin, pid_t* pid) {
  if (!start(work.folder, bin, "Tellarion", {"/AUTOLOAD:" + windows_path(work.trip)}, pid)) return std::nullopt;
  Running running;
  running.main = wait_for_main_window(*pid);
  if (running.main.empty()) return fail("the main window did not appear"), std::nullopt;
  if (!wait_centred(running.main, &running.place)) return fail("the main window did not come to the centre"), std::nullopt;
  // A first start tests the display after the main window shows, behind a warning: a user lets
  // the test end (it keeps its analysis) before working in the window. On a busy machine the
  // warning can come well after the window.
  const fs::path analysis = work.folder / "Program" / kDisplayAnalysis;
  if (!wait_until(kPatience, [&] {
        answer_start_box();
        return fs::exists(analysis) || !alive(*pid);
      }) ||
      !fs::exists(analysis))
    return fail("the display test at the first start did not end"), std::nullopt;
  norv::run_program({"xdotool", "mousemove", "--sync", std::to_string(road::kAway.x), std::to_string(road::kAway.y)});
  return running;
}

// Save, as a user clicks it: the save-as panel comes beside the bin. Its window, or empty.
std::string open_save_as(const Running& running, pid_t pid) {
  click(running.place, road::kSave.x, road::kSave.y);
  std::string panel;
  wait_until(kPatience, [&] { return !(panel = panel_window(pid, running.place)).empty() || !alive(pid); });
  return panel;
}

// The name in the path box erased as a user does: a click into the box, End, and Backspace
// enough times for "Trip".
bool erase_name(const Running& running) {
  click(running.place, road::kPathBox.x, road::kPathBox.y);
  std::vector<std::string> keys = {"xdotool", "key", "--delay", "60", "End"};
  for (int i = 0; i < road::kPathBoxErase; ++i) keys.push_back("BackSpace");
  return norv::run_program(keys);
}

std::string file_names(const fs::path& folder) {
  std::string names;
  for (const auto& entry : fs::directory_iterator(folder)) names += " \"" + entry.path().filename().string() + "\"";
  return names;
}

// The message box the program shows for a refused save: it comes (a screenshot keeps it), and
// Return, its OK, closes it.
bool answer_message(const Work& work, const Running& running, const std::string& panel, pid_t pid) {
  std::string box;
  if (!wait_until(kPatience, [&] { return !(box = other_window(pid, running.main, {panel})).empty() || !alive(pid); }) ||
      box.empty())
    return fail("no message came") == 0;
  norv::run_program({"import", "-window", "root", (work.folder / "message.png").string()});
  if (!wait_until(kPatience, [&] {
        press_on(box, "Return");
        const auto now = windows_of(pid);
        return std::find(now.begin(), now.end(), box) == now.end() || !alive(pid);
      }))
    return fail("Return did not close the message") == 0;
  return true;
}

// Cancel in the save-as panel closes it, and the show that was open is as it was.
int cancel_save_as(const Work& work, const Running& running, pid_t pid) {
  click(running.place, kSaveAsCancel.x, kSaveAsCancel.y);
  if (!wait_until(kPatience, [&] { return panel_window(pid, running.place).empty() || !alive(pid); }) ||
      !alive(pid))
    return fail("Cancel did not close the save-as panel");
  if (read_text(work.trip) != work.trip_bytes) return fail("the open show's file was changed");
  return 0;
}

// Alt+F4 ends the program; the question whether to save the show the refused save left changed
// is closed as a window is (which answers No). The program writes its log as it ends: the log,
// or nullopt when the program did not end well.
std::optional<std::string> end_program(const Work& work, const Running& running, pid_t* pid) {
  key(running.main, "alt+F4");
  int status = 0;
  bool ended = false;
  wait_until(kPatience, [&] {
    // The status is taken here: once the process is reaped, no later wait sees it.
    if (waitpid(*pid, &status, WNOHANG) == *pid) return ended = true;
    if (const std::string box = other_window(*pid, running.main, {}); !box.empty()) press_on(box, "alt+F4");
    return false;
  });
  if (!ended) {
    norv::run_program({"import", "-window", "root", (work.folder / "not_ended.png").string()});
    return fail("Alt+F4 did not end the program"), std::nullopt;
  }
  *pid = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return fail("the program did not end with 0 but " + std::to_string(status)), std::nullopt;
  return read_text(work.log);
}

// How the name is typed and saved: with the mouse (a click into the box, then Save) or with the
// keys alone (the box has the typing at once; Return saves).
enum class Entry { kMouse, kKeys };

int check_typed(const fs::path& folder, const fs::path& bin, const std::string& layout_name, Entry how,
                pid_t* pid) {
  const typing::Layout* layout = typing::find_layout(layout_name);
  if (layout == nullptr) return fail("no layout " + layout_name);
  // The layout is set before the program starts, so that its display reads the keymap.
  if (!typing::set_layout(*layout)) return fail("the X server did not take the " + layout_name + " layout");
  const auto work = prepare(folder, bin);
  if (!work) return 1;
  const auto running = start_with_trip(*work, bin, pid);
  if (!running) return 1;
  const std::string panel = open_save_as(*running, *pid);
  if (panel.empty()) return fail("Save opened no save-as panel");
  norv::run_program({"import", "-window", "root", (folder / "opened.png").string()});
  if (how == Entry::kMouse && !erase_name(*running)) return fail("xdotool could not erase the name");
  // Without a click a user types once the panel is there to take the keys: on a busy machine it
  // is mapped a moment before the program hands it the input focus.
  if (how == Entry::kKeys && !wait_until(kPatience, [&] { return focused_window() == panel || !alive(*pid); }))
    return fail("the save-as panel never took the input focus");
  if (!typing::type_on_layout(*layout, typing::kSentence, 60)) return fail("xdotool could not type the sentence");
  norv::run_program({"import", "-window", "root", (folder / "typed.png").string()});
  if (how == Entry::kMouse)
    click(running->place, road::kSaveAsSave.x, road::kSaveAsSave.y);
  else
    norv::run_program({"xdotool", "key", "Return"});
  const std::string wanted = std::string(typing::kSentence) + ".tlv";
  const fs::path saved = work->shows / wanted;
  if (!wait_until(kPatience, [&] { return fs::exists(saved) || !alive(*pid); }) || !fs::exists(saved)) {
    norv::run_program({"import", "-window", "root", (folder / "not_saved.png").string()});
    std::string names;
    for (const auto& entry : fs::directory_iterator(work->shows))
      names += "\n  " + norv::layout_typing::hex_bytes(entry.path().filename().string()) + "(\"" + entry.path().filename().string() + "\")";
    return fail("no show was saved as \"" + wanted + "\" (" + norv::layout_typing::hex_bytes(wanted) + "); Shows holds:" + names);
  }
  if (const std::string names = file_names(work->shows); names != " \"" + wanted + "\" \"Trip.tlv\"" &&
                                                          names != " \"Trip.tlv\" \"" + wanted + "\"")
    return fail("the Shows folder holds" + names);
  if (read_text(work->trip) != work->trip_bytes) return fail("Trip.tlv was changed");
  if (read_show(saved).types != "2 ") return fail("the saved show does not hold the loaded picture");
  if (!wait_until(kPatience, [&] { return panel_window(*pid, running->place).empty() || !alive(*pid); }))
    return fail("the save-as panel stayed after the save");
  norv::run_program({"import", "-window", "root", (folder / "saved.png").string()});

  return 0;
}

// Types `name` into the save-as box of a freshly started program and presses Save: the program
// must refuse it with a message (answered), write nothing into Shows, and let the panel be
// cancelled; then the program is ended and its log, which holds the message too, is given back
// with the work folders. Nothing on failure (already reported).
struct Refused {
  Work work;
  std::string log;
};
std::optional<Refused> refuse_typed_name(const fs::path& folder, const fs::path& bin, pid_t* pid,
                                         const std::string& name, const std::string& delay_ms) {
  auto work = prepare(folder, bin);
  if (!work) return std::nullopt;
  const auto running = start_with_trip(*work, bin, pid);
  if (!running) return std::nullopt;
  const std::string panel = open_save_as(*running, *pid);
  if (panel.empty()) return fail("Save opened no save-as panel"), std::nullopt;
  if (!erase_name(*running)) return fail("xdotool could not erase the name"), std::nullopt;
  if (!norv::run_program({"xdotool", "type", "--delay", delay_ms, name}))
    return fail("xdotool could not type the name"), std::nullopt;
  click(running->place, road::kSaveAsSave.x, road::kSaveAsSave.y);
  if (!answer_message(*work, *running, panel, *pid)) return std::nullopt;
  if (const std::string names = file_names(work->shows); names != " \"Trip.tlv\"")
    return fail("the Shows folder holds" + names), std::nullopt;
  if (cancel_save_as(*work, *running, *pid) != 0) return std::nullopt;
  auto log = end_program(*work, *running, pid);
  if (!log) return std::nullopt;
  return Refused{std::move(*work), std::move(*log)};
}

int check_long_name(const fs::path& folder, const fs::path& bin, pid_t* pid) {
  const auto refused = refuse_typed_name(folder, bin, pid, std::string(248, 'a'), "15");
  if (!refused) return 1;
  const std::string& log = refused->log;
  if (log.find("\"" + std::string(40, 'a') + "...\" (248 characters) is too long") == std::string::npos ||
      log.find("Choose a shorter name") == std::string::npos)
    return fail("the message does not say that the name is too long; the log holds:\n" + log);
  if (read_text(refused->work.trip) != refused->work.trip_bytes) return fail("the open show's file was changed");
  return 0;
}

int check_bad_name(const fs::path& folder, const fs::path& bin, pid_t* pid) {
  // "a:" names a drive, and a name without a folder goes to the Shows folder: the file the save
  // was to write is b?c.tlv there, and the message, in the log too, names it and the "?".
  const auto refused = refuse_typed_name(folder, bin, pid, "a:b?c", "60");
  if (!refused) return 1;
  const std::string& log = refused->log;
  const std::string file = windows_path(refused->work.shows / "b?c.tlv");
  if (log.find(file) == std::string::npos || log.find("the character ? that a file name cannot hold") == std::string::npos)
    return fail("the message names not the file " + file + " and the cause; the log holds:\n" + log);
  return 0;
}

int check_escape(const fs::path& folder, const fs::path& bin, pid_t* pid) {
  const typing::Layout* layout = typing::find_layout("de");
  if (layout == nullptr) return fail("no layout de");
  if (!typing::set_layout(*layout)) return fail("the X server did not take the de layout");
  const auto work = prepare(folder, bin);
  if (!work) return 1;
  const auto running = start_with_trip(*work, bin, pid);
  if (!running) return 1;
  if (open_save_as(*running, *pid).empty()) return fail("Save opened no save-as panel");
  if (!typing::type_on_layout(*layout, typing::kSentence, 60)) return fail("xdotool could not type the sentence");
  norv::run_program({"import", "-window", "root", (folder / "typed.png").string()});
  norv::run_program({"xdotool", "key", "Escape"});
  if (!wait_until(kPatience, [&] { return panel_window(*pid, running->place).empty() || !alive(*pid); }) ||
      !alive(*pid)) {
    norv::run_program({"import", "-window", "root", (folder / "not_cancelled.png").string()});
    return fail("Escape did not close the save-as panel");
  }
  norv::run_program({"import", "-window", "root", (folder / "cancelled.png").string()});
  if (const std::string names = file_names(work->shows); names != " \"Trip.tlv\"")
    return fail("the Shows folder holds" + names);
  if (read_text(work->trip) != work->trip_bytes) return fail("Trip.tlv was changed");
  // The show was not changed: Alt+F4 ends the program without a question.
  if (!end_program(*work, *running, pid)) return 1;
  if (const std::string names = file_names(work->shows); names != " \"Trip.tlv\"")
    return fail("the Shows folder holds" + names + " after the end");
  return 0;
}

int check_sound_ends(const fs::path& folder, const fs::path& bin, pid_t* pid) {
  const fs::path narration = folder / "content" / "Sounds" / "Chime11k.wav";
  const auto work = prepare(folder, bin, windows_path(narration));
  if (!work) return 1;
  const auto running = start_with_trip(*work, bin, pid);
  if (!running) return 1;
  click(running->place, kFirstSlot.x, kFirstSlot.y, 2);
  std::string property;
  if (!wait_until(kPatience, [&] { return !(property = panel_window(*pid, running->place)).empty() || !alive(*pid); }))
    return fail("a double click on the first slot opened no property window");
  // The picture's panel gives way to its sound's in the same window.
  click(running->place, kSoundProperties.x, kSoundProperties.y);
  // The sound's panel may come in a window of its own at the same place: the one there now.
  const std::string picture_window = property;
  wait_until(kPatience, [&] {
    property = panel_window(*pid, running->place);
    return (!property.empty() && property != picture_window) || !alive(*pid);
  });
  if (property.empty()) return fail("the sound's panel did not come beside the bin");
  const fs::path sound_panel = folder / "sound_panel.png";
  norv::run_program({"import", "-window", "root", sound_panel.string()});
  // Play: the transport's buttons show the sound playing (Play held down) and come back up at
  // its end; the screen's look at the buttons is the event waited for.
  auto transport = [&](const fs::path& shot) {
    norv::run_program({"import", "-window", "root", shot.string()});
    return norv::program_output({"convert", shot.string(), "-crop",
                                 "70x26+" + std::to_string(running->place.x + kPanelX + 250) + "+" +
                                     std::to_string(running->place.y + kPanelY + 104),
                                 "+repage", "-format", "%#", "info:"});
  };
  norv::run_program({"xdotool", "mousemove", "--sync", std::to_string(road::kAway.x), std::to_string(road::kAway.y)});
  const std::string idle = transport(sound_panel);
  click(running->place, kSoundPlay.x, kSoundPlay.y);
  norv::run_program({"xdotool", "mousemove", "--sync", std::to_string(road::kAway.x), std::to_string(road::kAway.y)});
  const fs::path transport_shot = folder / "transport.png";
  if (!wait_until(kPatience, [&] { return transport(transport_shot) != idle || !alive(*pid); }) || !alive(*pid))
    return fail("Play on the sound panel showed no sound playing (" + transport_shot.string() + ")");
  if (!wait_until(kPatience, [&] { return transport(transport_shot) == idle || !alive(*pid); }) || !alive(*pid))
    return fail("the sound never ended (" + transport_shot.string() + ")");
  // The end reaches the program's panels after the buttons come up: each look sees the
  // property window at its place, until Cancel, clicked there, closes it.
  for (int look = 0; look < 20; ++look) {
    const Geometry main_now = geometry_of(running->main), at = geometry_of(property);
    if (at.x != main_now.x + kPanelX || at.y != main_now.y + kPanelY) {
      norv::run_program({"import", "-window", "root", (folder / "moved.png").string()});
      return fail("after the sound ended the property window stands at " + std::to_string(at.x) + "," +
                  std::to_string(at.y) + ", not at the main window's " + std::to_string(main_now.x) + "," +
                  std::to_string(main_now.y) + " + 208,192");
    }
  }
  click(running->place, kSoundCancel.x, kSoundCancel.y);
  if (!wait_until(kPatience, [&] { return panel_window(*pid, running->place).empty() || !alive(*pid); }) ||
      !alive(*pid))
    return fail("Cancel on the sound panel did not close the property window");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  check_name() = "tellarion_x_names";
  if (argc < 4)
    return fail("usage: tellarion_x_names WORK_FOLDER PROGRAM_FOLDER --typed de|fr | --typed-return de|fr | "
                "--escape | --long-name | --bad-name | --sound-ends");
  const fs::path folder = argv[1];
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string mode = argv[3];
  pid_t pid = -1;
  const int result = mode == "--typed" && argc > 4          ? check_typed(folder, argv[2], argv[4], Entry::kMouse, &pid)
                     : mode == "--typed-return" && argc > 4 ? check_typed(folder, argv[2], argv[4], Entry::kKeys, &pid)
                     : mode == "--escape"                   ? check_escape(folder, argv[2], &pid)
                     : mode == "--long-name"      ? check_long_name(folder, argv[2], &pid)
                     : mode == "--bad-name"       ? check_bad_name(folder, argv[2], &pid)
                     : mode == "--sound-ends"     ? check_sound_ends(folder, argv[2], &pid)
                                                  : fail("no such check: " + mode);
  if (pid > 0) wait_for_exit(pid, 0);
  if (result == 0) std::printf("tellarion_x_names: %s passed\n", mode.c_str());
  return result;
}
