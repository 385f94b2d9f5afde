// binbrowse on the SDL2 display under Xvfb, on a folder of a few pictures,
// clicked with xdotool on its first cell once the picons are loaded: the X
// screen must show, inside the window, the same picture as the same steps on
// the headless desktop, selection and all. Arguments: the binbrowse program,
// the output folder, then (for the X run) the headless folder. With
// NORV_DISPLAY=headless the check runs the steps, checks that the click
// selected one item and drew it, and leaves the picture; under X it compares
// the screen with that picture. With "--drop SOURCE" in place of the headless
// folder, a file is dragged from another X program (SOURCE, a small XDND drag
// source) onto the window and must be copied into the folder. With "--rename LAYOUT" (de or fr) in
// its place, the first picture's caption is clicked open as a user does, its name erased and the
// sentence and " (1)" typed with the layout's own keys, and Enter pressed: the file must then be
// named that text and ".bmp", byte for byte, and the window on the screen must be the one
// binbrowse draws on the headless desktop for the renamed folder. With "--views" each view kind (--view 0 to 3)
// must show on the screen as it shows on the headless desktop, the detail views with the header
// bar of their columns.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/headless_twin.h"
#include "norv/layout_typing.h"
#include "norv/run_program.h"
#include "norv/screen_check.h"
#include "support/bmp_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr const char* kClick = "40,40";
// Pixels may differ by a small step per channel (a display may round a colour);
// the count of pixels beyond that must stay under this share of the window.
constexpr int kChannelStep = 8;
constexpr long kDifferingAllowed = kWidth * kHeight / 1000;

int Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

// The folder "D:\pics" of a few pictures of different shades.
void MakeDrive(const fs::path& drive) {
  fs::create_directories(drive / "pics");
  for (int i = 0; i < 5; ++i) {
    std::ofstream(drive / "pics" / (std::string("p").append(std::to_string(i)) + ".bmp"), std::ios::binary)
        << binsrv::test::bmp_file(64, 48, std::uint8_t(40 * i + 20));
  }
  setenv("NORV_DRIVE_D", drive.c_str(), 1);
}

pid_t Start(std::vector<std::string> args, const fs::path& output) {
  std::vector<char *> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  const bool started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return started ? child : 0;
}

// Runs a program to its end; its exit status (-1 when it does not run or end)
// and what it printed.
int Run(std::vector<std::string> args, const fs::path& output, std::string* printed) {
  const pid_t child = Start(std::move(args), output);
  int status = 0;
  if (child == 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  std::ostringstream text;
  text << std::ifstream(output).rdbuf();
  *printed = text.str();
  return WEXITSTATUS(status);
}

long Differing(const norv::desktop::Image& a, const norv::desktop::Image& b) {
  if (a.width < kWidth || a.height < kHeight || b.width < kWidth || b.height < kHeight) return -1;
  long differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto p = a.at(x, y), q = b.at(x, y);
      for (int shift : {0, 8, 16}) {
        if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > kChannelStep) {
          ++differing;
          break;
        }
      }
    }
  }
  return differing;
}

int Headless(const std::string& binbrowse, const fs::path& folder) {
  const fs::path shot = folder / "headless.png", plain = folder / "unclicked.png";
  std::string output;
  if (Run({binbrowse, "D:\\pics", "--exit-when-loaded", "--click", kClick, "--shot", shot.string()},
          folder / "clicked.txt", &output) != 0)
    return Fail("binbrowse fails with the click");
  if (output != "5\n1\n") {
    std::fprintf(stderr, "binbrowse printed '%s', not 5 items and 1 selected\n", output.c_str());
    return 1;
  }
  if (Run({binbrowse, "D:\\pics", "--exit-when-loaded", "--shot", plain.string()}, folder / "unclicked.txt", &output) !=
      0)
    return Fail("binbrowse fails without the click");
  norv::desktop::Image clicked, unclicked;
  if (!norv::desktop::load_png(shot, &clicked) || !norv::desktop::load_png(plain, &unclicked))
    return Fail("cannot read the headless pictures");
  // More than the screen check lets pass, so that a screen without the
  // selection cannot match.
  if (Differing(clicked, unclicked) <= kDifferingAllowed) return Fail("the selection is not drawn");
  return 0;
}

int OnTheScreen(const std::string& binbrowse, const fs::path& folder, const fs::path& headless) {
  norv::desktop::Image wanted;
  if (!norv::desktop::load_png(headless / "headless.png", &wanted)) return Fail("cannot read the headless picture");
  const pid_t child = Start({binbrowse, "D:\\pics", "--click", kClick}, folder / "binbrowse.txt");
  if (child == 0) return Fail("binbrowse does not start");
  // binbrowse clicks once its picons are loaded; the screen matches once it has
  // drawn the click.
  long differing = -1;
  norv::screen_check::pump_messages_until([&] {
    norv::desktop::Image real;
    if (!norv::screen_check::screenshot(folder / "screen.png") ||
        !norv::desktop::load_png(folder / "screen.png", &real)) {
      differing = -2;
      return true;
    }
    differing = Differing(real, wanted);
    return differing >= 0 && differing <= kDifferingAllowed;
  });
  // SDL turns SIGTERM into a quit event that a window without a close box may
  // never act on.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  if (differing == -2) return Fail("no screenshot");
  std::fprintf(stderr, "%ld pixels differ\n", differing);
  return differing >= 0 && differing <= kDifferingAllowed ? 0 : 1;
}

// A file dragged in from another X program onto binbrowse's window is copied
// into its folder (no keys held: a copy).
int DroppedFromAnotherProgram(const std::string& binbrowse, const fs::path& folder, const std::string& source) {
  const fs::path outside = folder / "outside" / "dropped.txt";
  fs::create_directories(outside.parent_path());
  std::ofstream(outside) << "from another program";
  const fs::path arrived = folder / "drive" / "pics" / "dropped.txt";
  fs::remove(arrived);
  const pid_t child = Start({binbrowse, "D:\\pics"}, folder / "binbrowse_drop.txt");
  if (child == 0) return Fail("binbrowse does not start");
  norv::screen_check::pump_messages_until(
      [&] { return norv::run_program({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(child)}); });
  // The window may show before it takes drops: the drag goes again until it is taken.
  const bool copied = norv::screen_check::pump_messages_until([&] {
    norv::run_program({source, "300,300", "310,320", "--", outside.string()});
    return fs::exists(arrived);
  });
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  if (!copied) return Fail("the file dragged from another program was not copied into the folder");
  std::ifstream text(arrived);
  std::string line;
  std::getline(text, line);
  if (line != "from another program") return Fail("the copied file does not hold the dragged file's text");
  if (!fs::exists(outside)) return Fail("the dragged file was moved, not copied");
  return 0;
}


std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// binbrowse's window as the headless desktop draws it, with these extra arguments.
bool HeadlessShot(const std::string& binbrowse, const fs::path& folder, std::vector<std::string> extra,
                  const fs::path& shot, norv::desktop::Image* image) {
  std::vector<std::string> args{binbrowse, "D:\\pics", "--exit-when-loaded", "--shot", shot.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const std::string display = std::getenv("NORV_DISPLAY") != nullptr ? std::getenv("NORV_DISPLAY") : "";
  setenv("NORV_DISPLAY", "headless", 1);
  std::string output;
  const int status = Run(std::move(args), folder / "headless.txt", &output);
  setenv("NORV_DISPLAY", display.c_str(), 1);
  return status == 0 && norv::desktop::load_png(shot, image);
}

// Waits until the X screen shows `wanted` inside the window; the pixels that differ at the end.
long WaitForScreen(const fs::path& folder, const norv::desktop::Image& wanted) {
  long differing = -1;
  norv::screen_check::pump_messages_until([&] {
    norv::desktop::Image real;
    if (!norv::screen_check::screenshot(folder / "screen.png") || !norv::desktop::load_png(folder / "screen.png", &real))
      return false;
    differing = Differing(real, wanted);
    return differing >= 0 && differing <= kDifferingAllowed;
  });
  return differing;
}

void Stop(pid_t child) {
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
}

bool Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return norv::run_program(args);
}

int TypedName(const std::string& binbrowse, const fs::path& folder, const char* layout_name) {
  const norv::layout_typing::Layout* layout = norv::layout_typing::find_layout(layout_name);
  if (layout == nullptr) return Fail("no such layout");
  // The layout is set before binbrowse starts, so that SDL reads its keymap from the start.
  if (!norv::layout_typing::set_layout(*layout)) return Fail("the X server did not take the layout");
  const fs::path pics = folder / "drive" / "pics";
  fs::remove_all(pics);
  MakeDrive(folder / "drive");
  norv::desktop::Image loaded;
  if (!HeadlessShot(binbrowse, folder, {}, folder / "loaded.png", &loaded))
    return Fail("binbrowse fails on the headless desktop");
  const pid_t child = Start({binbrowse, "D:\\pics"}, folder / "binbrowse_rename.txt");
  if (child == 0) return Fail("binbrowse does not start");
  // Once the screen shows the picons, a click selects the first picture and a click on its
  // caption (a moment later, so that it is no double click) opens the editor with the name
  // without its extension selected: BackSpace erases it.
  if (const long differing = WaitForScreen(folder, loaded); differing < 0 || differing > kDifferingAllowed) {
    Stop(child);
    return Fail("the picons do not show on the screen");
  }
  // ASCII comes from the layout as well: "(1)" stands on keys that type other characters on the
  // US keyboard.
  const std::string sentence = std::string(norv::layout_typing::kSentence) + " (1)";
  const bool typed = Xdotool({"mousemove", "33", "20", "click", "1", "sleep", "1", "mousemove", "33", "42", "click",
                              "1", "sleep", "1", "key", "BackSpace"}) &&
                     norv::layout_typing::type_on_layout(*layout, sentence);
  norv::screen_check::screenshot(folder / "typed.png");
  const bool entered = typed && Xdotool({"key", "Return"});
  const std::string name = sentence + ".bmp";
  const std::set<std::string> wanted{name, "p1.bmp", "p2.bmp", "p3.bmp", "p4.bmp"};
  const bool renamed = entered && norv::wait_until(60, [&] { return NamesIn(pics) == wanted; });
  int failures = 0;
  if (!entered) {
    std::fprintf(stderr, "xdotool could not type the name\n");
    ++failures;
  } else if (!renamed) {
    std::string found;
    for (const std::string& file : NamesIn(pics)) found += "\n  " + norv::layout_typing::hex_bytes(file) + "(\"" + file + "\")";
    std::fprintf(stderr, "the folder holds%s\ninstead of\n  %s(\"%s\") and p1.bmp to p4.bmp\n", found.c_str(),
                 norv::layout_typing::hex_bytes(name).c_str(), name.c_str());
    ++failures;
  }
  if (renamed) {
    // A click on the background ends the selection; the screen must then show the renamed folder
    // as binbrowse draws it headless, the new caption and all.
    Xdotool({"mousemove", "600", "400", "click", "1"});
    norv::desktop::Image after;
    if (!HeadlessShot(binbrowse, folder, {}, folder / "renamed.png", &after)) {
      std::fprintf(stderr, "binbrowse fails on the renamed folder headless\n");
      ++failures;
    } else if (const long differing = WaitForScreen(folder, after); differing < 0 || differing > kDifferingAllowed) {
      std::fprintf(stderr, "%ld pixels of the screen differ from the renamed folder drawn headless (see screen.png, "
                   "renamed.png)\n", differing);
      ++failures;
    }
  }
  Stop(child);
  return failures == 0 ? 0 : 1;
}

// Each view kind shows on the screen as on the headless desktop: the detail views (1 and 3) with a
// header bar of column names across the top, each naming its own columns, the picon views (0 and
// 2) with none (the grid's row of five cells ends before the band's part looked at).
int EachView(const std::string& binbrowse, const fs::path& folder) {
  const auto header = [](const norv::desktop::Image& image) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 12; ++y)
      for (int x = 400; x < kWidth; ++x) pixels.push_back(image.at(x, y));
    return pixels;
  };
  const auto flat = [](const std::vector<std::uint32_t>& pixels) {
    return std::all_of(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p == pixels[0]; });
  };
  int failures = 0;
  std::vector<std::uint32_t> details_header;
  for (const std::string kind : {"0", "1", "2", "3"}) {
    norv::desktop::Image wanted;
    if (!HeadlessShot(binbrowse, folder, {"--view", kind}, folder / ("view" + kind + ".png"), &wanted))
      return Fail(("binbrowse fails headless with --view " + kind).c_str());
    const pid_t child = Start({binbrowse, "D:\\pics", "--view", kind}, folder / "binbrowse_view.txt");
    if (child == 0) return Fail("binbrowse does not start");
    const long differing = WaitForScreen(folder, wanted);
    norv::desktop::Image real;
    const bool shot = norv::desktop::load_png(folder / "screen.png", &real);
    Stop(child);
    if (differing < 0 || differing > kDifferingAllowed || !shot) {
      fs::copy_file(folder / "screen.png", folder / ("screen" + kind + ".png"), fs::copy_options::overwrite_existing);
      std::fprintf(stderr, "--view %s: %ld pixels of the screen differ from the headless view (see screen%s.png)\n",
                   kind.c_str(), differing, kind.c_str());
      ++failures;
      continue;
    }
    const bool details = kind == "1" || kind == "3";
    if (flat(header(real)) == details) {
      std::fprintf(stderr, "--view %s: the screen %s a header bar\n", kind.c_str(), details ? "lacks" : "shows");
      ++failures;
    }
    if (kind == "1") details_header = header(real);
    if (kind == "3" && header(real) == details_header) {
      std::fprintf(stderr, "--view 3: the clip details show the file details' columns\n");
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: binbrowse_x_check BINBROWSE FOLDER [HEADLESS_FOLDER]");
  const fs::path folder = argv[2];
  fs::create_directories(folder);
  MakeDrive(folder / "drive");
  if (norv::headless_twin::is_twin()) return Headless(argv[1], folder);
  if (argc < 4) return Fail("the X run needs the headless folder");
  if (std::strcmp(argv[3], "--views") == 0) return EachView(argv[1], folder);
  if (std::strcmp(argv[3], "--rename") == 0) {
    if (argc < 5) return Fail("--rename needs the layout");
    return TypedName(argv[1], folder, argv[4]);
  }
  if (std::strcmp(argv[3], "--drop") == 0) {
    if (argc < 5) return Fail("--drop needs the drag source program");
    return DroppedFromAnotherProgram(argv[1], folder, argv[4]);
  }
  return OnTheScreen(argv[1], folder, argv[3]);
}
