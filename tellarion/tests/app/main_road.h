// The road a user takes to build a show with the mouse, shared by the X check (real input with
// xdotool) and its headless stand-in (the desktop's injectors): where each control is, and the
// steps after which both runs take a picture of the main window. Points are inside the main
// window (640 x 480), from its top-left corner.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tellarion::app::test::main_road {

struct Point {
  int x, y;
};

// The folder buttons under the bin.
inline constexpr Point kPictures{150, 297}, kEffects{53, 329}, kSounds{150, 329};
// The bin's first three items, and where the two pictures dragged from it are dropped on the
// storyboard (its first slot, then past the first item).
inline constexpr int kBinRow = 220;
inline constexpr std::array<int, 3> kBinItem{245, 313, 381};
inline constexpr int kSlotRow = 60;
inline constexpr std::array<int, 2> kSlot{100, 258};
// The show tile, and in the show's panel its Loop button, Package button and OK.
inline constexpr Point kShowTile{95, 170}, kLoop{234, 258}, kPackage{552, 332}, kPanelOk{447, 449};
// Save, then the save-as panel's path box and its Save button.
inline constexpr Point kSave{150, 361}, kPathBox{398, 268}, kSaveAsSave{448, 456};
// The package panel's Save Package and Close buttons.
inline constexpr Point kSavePackage{326, 452}, kPackageClose{412, 452};
inline constexpr Point kHelp{53, 425};
// The points another program's drag of a picture passes through, from the right onto the
// storyboard past its last item; it drops at the last one.
inline constexpr std::array<Point, 4> kDropPath{{{600, kSlotRow}, {560, kSlotRow}, {520, kSlotRow}, {490, kSlotRow}}};
// Where the pointer rests before the first picture: off the main window (screen coordinates).
inline constexpr Point kAway{1000, 750};
// A drag from the bin moves the pointer in this many steps.
inline constexpr int kDragSteps = 8;
// The name typed into the save-as panel (after clearing what the box held).
inline constexpr std::string_view kShowName = "E2E";
inline constexpr int kPathBoxErase = 20;

// The steps after which the main window is pictured, in order; "<name>.png" holds the headless
// run's picture.
inline constexpr std::array<std::string_view, 22> kSteps{
    "start",         "pictures-folder", "first-picture",  "second-picture",   "effects-folder", "effect",
    "sounds-folder", "sound",           "dropped",        "show-panel",       "loop",           "panel-closed",
    "save-as",       "path-box",        "name-typed",     "saved",            "show-panel-again", "package-panel",
    "package-saved", "package-closed",  "show-panel-closed", "help"};

// The Windows path of a host path (drive C: is the host's root).
inline std::string WindowsPath(const std::string& host) {
  std::string text = "C:" + host;
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

}  // namespace tellarion::app::test::main_road
