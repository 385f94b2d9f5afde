// The picture browser's rename box and path line on the SDL2 display of a real X server (under
// Xvfb), typed into as a person does with xdotool.
//
//   roamer_typing_x_check WORK_FOLDER PROGRAM_FOLDER typing de|fr
// With the German or French layout set, the first picture is renamed through its menu's Rename:
// the name is erased, the sentence typed with the layout's own keys (direct and dead keys) and
// ".jpg", and Enter pressed; the file on disk must be named the sentence and ".jpg", byte for
// byte, and the screenshot of the open box must show the name as the browser's glyph font draws
// it. Then the path line is clicked, the folder's name erased and the sentence typed: Enter must
// open the folder of that name (its picture's picon shows), and the line must show the path.
//
//   roamer_typing_x_check WORK_FOLDER PROGRAM_FOLDER refused
// The first picture is renamed to the second's name, which is refused with a message, closed
// once with Return and once with a click on its OK button (the pointer left off the browser's
// window); Rename again must then open a box that takes the keys and renames the picture to a
// free name.
#include <spawn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/layout_typing.h"
#include "norv/run_program.h"
#include "norv/screen_check.h"
#include "roamer_x_support.h"
#include "zxr/testing/glyph_text.h"

namespace {

namespace fs = std::filesystem;
namespace typing = norv::layout_typing;

// A bound for a busy machine, never a measurement.
constexpr double kPatience = 120;
// The first picon's middle, and the menu's second entry ("Rename") from the right click there.
constexpr int kPiconX = 118, kPiconY = 105;
constexpr int kRenameEntryX = kPiconX + 60, kRenameEntryY = kPiconY + 24;
// A point inside the path line.
constexpr int kPathX = 200, kPathY = 63;
// The path line's field is 15 rows high.
constexpr LONG kPathRows = 15;

int fail(const std::string& message) {
  std::fprintf(stderr, "roamer_typing_x_check: %s\n", message.c_str());
  return 1;
}

bool xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return norv::run_program(args);
}

bool window_shown(const std::string& title) {
  return norv::run_program({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The screenshot as the glyph text tools' picture.
std::optional<zxr::testing::TextPicture> picture_of(const fs::path& shot) {
  norv::desktop::Image image;
  if (!norv::desktop::load_png(shot, &image)) return std::nullopt;
  zxr::testing::TextPicture picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.pixels.reserve(std::size_t(image.width) * std::size_t(image.height) * 3);
  for (const std::uint32_t rgb : image.pixels) {
    picture.pixels.push_back(std::uint8_t(rgb));
    picture.pixels.push_back(std::uint8_t(rgb >> 8));
    picture.pixels.push_back(std::uint8_t(rgb >> 16));
  }
  return picture;
}

// Whether the screen shows `text` as a bold 15-pixel Arial of that colour draws it on the boxes'
// near-black field, the field `rows` high (the text's lower rows beyond it cut off); waits for it.
bool text_shown(const fs::path& shot, const std::string& text, std::uint32_t colour, LONG rows = 100) {
  zxr::testing::GlyphTextStyle style;
  style.height = 15;
  style.weight = 75;
  style.colour = colour;
  style.background = 0x131313;
  auto drawn = zxr::testing::draw_glyph_text(text, style, 0);
  if (!drawn) return false;
  if (drawn->height > rows) {
    drawn->height = rows;
    drawn->pixels.resize(std::size_t(drawn->width) * std::size_t(rows) * 3);
  }
  return norv::wait_until(kPatience / 4, [&] {
    const auto screen = norv::screen_check::screenshot(shot) ? picture_of(shot) : std::nullopt;
    return screen && zxr::testing::find_picture(*screen, *drawn, 8).has_value();
  });
}

bool picon_shown(const fs::path& shot, const std::string& colour) {
  return norv::wait_until(kPatience, [&] {
    return norv::screen_check::screenshot(shot) && roamer_x::share_of(shot, colour, 84, 80, 70, 50) > 0.5;
  });
}

// Opens the first picture's rename box as a user does: a right click on its picon, a click on the
// menu's "Rename".
bool open_rename_box() {
  return xdotool({"mousemove", std::to_string(kPiconX), std::to_string(kPiconY), "sleep", "0.2", "click", "3",
                  "sleep", "0.5", "mousemove", std::to_string(kRenameEntryX), std::to_string(kRenameEntryY), "sleep",
                  "0.3", "click", "1", "sleep", "0.5"});
}

bool backspaces(int count) {
  return xdotool({"key", "--repeat", std::to_string(count), "--delay", "30", "BackSpace"});
}

int typed_names(const fs::path& folder, const fs::path& bin, const typing::Layout& layout, pid_t* pid) {
  const std::string sentence(typing::kSentence);
  const fs::path photos = folder / "drive" / "Photos";
  if (const std::string problem =
          roamer_x::prepare(folder, bin, {{"one.jpg", "red", ""}, {"two.jpg", "lime", ""}}, "64x48", true);
      !problem.empty())
    return fail(problem);
  const fs::path named = folder / "drive" / sentence;
  fs::create_directories(named);
  if (!norv::run_program({"convert", "-size", "64x48", "xc:blue", (named / "three.jpg").string()}))
    return fail("ImageMagick cannot draw the picture");
  // The layout is set before the program starts, so that SDL reads its keymap from the start.
  if (!typing::set_layout(layout)) return fail("the X server did not take the layout");
  if (!roamer_x::start_roamer(bin, "D:\\Photos", pid)) return fail("cannot start ImageRoamer");
  const fs::path shot = folder / "window.png";
  if (!picon_shown(shot, "red")) return fail("the first picon is not red (see window.png)");

  int failures = 0;
  if (!open_rename_box() || !text_shown(shot, "one.jpg", 0xD0D0D0))
    return fail("the rename box does not show one.jpg (see window.png)");
  if (!backspaces(7) || !typing::type_on_layout(layout) || !xdotool({"key", "--delay", "30", "period", "j", "p", "g"}))
    return fail("xdotool could not type the name");
  const std::string name = sentence + ".jpg";
  if (!text_shown(shot, name, 0xD0D0D0)) {
    fs::copy_file(shot, folder / "rename_box.png", fs::copy_options::overwrite_existing);
    std::fprintf(stderr, "roamer_typing_x_check: the rename box does not show the name as the font draws it "
                         "(see rename_box.png)\n");
    ++failures;
  }
  if (!xdotool({"key", "Return"})) return fail("xdotool could not press Return");
  const std::set<std::string> wanted{name, "two.jpg"};
  if (!norv::wait_until(kPatience, [&] { return names_in(photos) == wanted; })) {
    std::string found;
    for (const std::string& file : names_in(photos)) found += "\n  " + norv::layout_typing::hex_bytes(file) + "(\"" + file + "\")";
    std::fprintf(stderr, "roamer_typing_x_check: the folder holds%s\ninstead of\n  %s(\"%s\") and two.jpg\n",
                 found.c_str(), norv::layout_typing::hex_bytes(name).c_str(), name.c_str());
    ++failures;
  }

  // The path line: "D:\Photos\" with "Photos\" erased and the sentence typed. The caret stands
  // right after the last character, over its edge: the line is compared up to that character.
  if (!xdotool({"mousemove", std::to_string(kPathX), std::to_string(kPathY), "sleep", "0.2", "click", "1", "sleep",
                "0.5"}) ||
      !text_shown(shot, "D:\\Photos", 0x07A1FF, kPathRows))
    return fail("the path line does not take the click (see window.png)");
  if (!backspaces(7) || !typing::type_on_layout(layout)) return fail("xdotool could not type the path");
  if (!text_shown(shot, "D:\\" + sentence.substr(0, sentence.size() - std::string_view("\xC3\xB4").size()), 0x07A1FF,
                  kPathRows)) {
    fs::copy_file(shot, folder / "path_line.png", fs::copy_options::overwrite_existing);
    std::fprintf(stderr, "roamer_typing_x_check: the path line does not show the typed path (see path_line.png)\n");
    ++failures;
  }
  if (!xdotool({"key", "Return"})) return fail("xdotool could not press Return");
  if (!picon_shown(shot, "blue")) {
    std::fprintf(stderr, "roamer_typing_x_check: Enter did not open the folder of the typed name (see window.png)\n");
    ++failures;
  } else if (!text_shown(shot, "D:\\" + sentence + "\\", 0xD0D0D0, kPathRows)) {
    fs::copy_file(shot, folder / "path_shown.png", fs::copy_options::overwrite_existing);
    std::fprintf(stderr, "roamer_typing_x_check: the path line does not show the folder's path (see path_shown.png)\n");
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}

// Renames the first picture (one.jpg) to the taken two.jpg: the rename is refused with a message,
// which `close_message` closes; the files stay as they were.
int refused(const fs::path& folder, const fs::path& photos, const std::string& step,
            bool (*close_message)()) {
  const fs::path shot = folder / "window.png";
  if (!open_rename_box() || !text_shown(shot, "one.jpg", 0xD0D0D0))
    return fail(step + ": the rename box does not show one.jpg (see window.png)");
  if (!backspaces(7) || !xdotool({"type", "--delay", "30", "two.jpg"}) || !xdotool({"key", "Return"}))
    return fail(step + ": xdotool could not type the taken name");
  if (!norv::wait_until(kPatience, [] { return window_shown("Rename Failed"); })) {
    norv::screen_check::screenshot(folder / "no_message.png");
    return fail(step + ": renaming to a taken name did not say so (see no_message.png)");
  }
  if (!close_message()) return fail(step + ": xdotool could not close the message");
  if (!norv::wait_until(kPatience, [] { return !window_shown("Rename Failed"); })) {
    norv::screen_check::screenshot(folder / "message_stays.png");
    return fail(step + ": the message did not close (see message_stays.png)");
  }
  if (!fs::exists(photos / "one.jpg") || !fs::exists(photos / "two.jpg"))
    return fail(step + ": the refused rename changed the files");
  return 0;
}

bool press_return() { return xdotool({"key", "Return"}); }

// A click on the message's OK button, in the middle of its bottom row; the pointer stays there,
// off the browser's window.
bool click_ok() {
  const std::string geometry =
      norv::program_output({"xdotool", "search", "--onlyvisible", "--name", "^Rename Failed$", "getwindowgeometry",
                            "--shell"});
  int x = -1, y = -1, width = 0, height = 0;
  for (std::size_t at = 0; at < geometry.size();) {
    const std::size_t end = std::min(geometry.find('\n', at), geometry.size());
    const std::string line = geometry.substr(at, end - at);
    at = end + 1;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const int value = std::atoi(line.c_str() + equals + 1);
    if (key == "X") x = value;
    if (key == "Y") y = value;
    if (key == "WIDTH") width = value;
    if (key == "HEIGHT") height = value;
  }
  if (x < 0 || y < 0 || width <= 0 || height <= 0) return false;
  return xdotool({"mousemove", std::to_string(x + width / 2), std::to_string(y + height - 22), "sleep", "0.2", "click",
                  "1"});
}

int refused_then_renamed(const fs::path& folder, const fs::path& bin, pid_t* pid) {
  const fs::path photos = folder / "drive" / "Photos";
  if (const std::string problem =
          roamer_x::prepare(folder, bin, {{"one.jpg", "red", ""}, {"two.jpg", "lime", ""}}, "64x48", true);
      !problem.empty())
    return fail(problem);
  if (!roamer_x::start_roamer(bin, "D:\\Photos", pid)) return fail("cannot start ImageRoamer");
  const fs::path shot = folder / "window.png";
  if (!picon_shown(shot, "red")) return fail("the first picon is not red (see window.png)");

  if (int failed = refused(folder, photos, "the message closed with Return", &press_return)) return failed;
  if (int failed = refused(folder, photos, "the message closed with a click on OK", &click_ok)) return failed;

  // Rename again, to a free name: the box must take the keys.
  if (!open_rename_box() || !text_shown(shot, "one.jpg", 0xD0D0D0))
    return fail("the last rename box does not show one.jpg (see window.png)");
  if (!backspaces(7) || !xdotool({"type", "--delay", "30", "three.jpg"})) return fail("xdotool could not type");
  if (!text_shown(shot, "three.jpg", 0xD0D0D0)) {
    fs::copy_file(shot, folder / "last_box.png", fs::copy_options::overwrite_existing);
    return fail("the keys did not reach the rename box after the refused renames (see last_box.png)");
  }
  if (!xdotool({"key", "Return"})) return fail("xdotool could not press Return");
  const std::set<std::string> wanted{"three.jpg", "two.jpg"};
  if (!norv::wait_until(kPatience, [&] { return names_in(photos) == wanted; }))
    return fail("the picture was not renamed to three.jpg after the refused renames");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return fail("usage: roamer_typing_x_check WORK_FOLDER PROGRAM_FOLDER typing de|fr | refused");
  const fs::path folder = argv[1];
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string mode = argv[3];
  pid_t pid = -1;
  int result = 2;
  if (mode == "typing" && argc >= 5) {
    const typing::Layout* layout = typing::find_layout(argv[4]);
    if (layout == nullptr) return fail("no layout " + std::string(argv[4]));
    result = typed_names(folder, argv[2], *layout, &pid);
  } else if (mode == "refused") {
    result = refused_then_renamed(folder, argv[2], &pid);
  } else {
    return fail("unknown mode " + mode);
  }
  if (pid > 0) norv::wait_for_exit(pid, 0);
  return result;
}
