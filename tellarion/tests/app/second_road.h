// A second road a user takes through the authoring program, shared by its X check (real input
// with xdotool) and its headless twin (the desktop's injectors): pictures dragged from the bin
// onto an empty storyboard, then between two items and onto the middle of one, an item dragged to
// a new place, Save pressed right after that drop and the show saved under a name; then the show
// opened with /AUTOLOAD:, a background colour picked on its panel, the show saved over itself
// when Package asks for it first and packaged, a picture deleted from its own panel and the show
// saved over itself again. Points are inside the main window
// (640 x 480), from its top-left corner.
#pragma once

#include <array>
#include <string_view>

#include "main_road.h"

namespace tellarion::app::test::second_road {

using main_road::Point;

// The three pictures of the bin's Pictures folder (Greyscale, Landscape, Portrait).
inline constexpr Point kGreyscale{main_road::kBinItem[0], main_road::kBinRow};
inline constexpr Point kLandscape{main_road::kBinItem[1], main_road::kBinRow};
inline constexpr Point kPortrait{main_road::kBinItem[2], main_road::kBinRow};
// The storyboard's first three slots (pitch 102 from x 48), over their pictures.
inline constexpr Point kSlot0{101, 60}, kSlot1{203, 60}, kSlot2{305, 60};
// 20 pixels into the second item: a gap opens before it. The middle of the third: it would be
// replaced. Where the first item is taken up.
inline constexpr Point kBetweenFirstAndSecond{170, 60}, kOntoThird{303, 60}, kFirstItem{101, 45};
// A drag goes from the bin (or the storyboard) down and across under the storyboard, where it
// opens no gap, and then up to where it drops: the gap the screen shows then does not hang on how
// fast the moves before came.
inline constexpr int kUnderTheStoryboard = 170;
inline constexpr Point Under(Point to) { return Point{to.x, kUnderTheStoryboard}; }

// The bin (which draws nothing while an item is dragged: how it looks then hangs on how long the
// drag took to begin, so screens of a drag held are compared outside it).
inline constexpr int kBinX = 208, kBinY = 192, kBinWidth = 356, kBinHeight = 275;

// The show's panel: its fourth background-colour swatch (dark red, #800000). The picture panel:
// "Delete Picture".
inline constexpr Point kDarkRedSwatch{410, 288}, kDeletePicture{538, 231};

// Where the pointer rests once the package is saved, once the package panel has closed and once
// a picture is deleted, off every panel and button (an X server tells a button that a window left or put
// under the pointer lies under it, the headless desktop does not).
inline constexpr Point kOffTheButtons{610, 300};

// The name the show is saved under, typed into the save-as panel's path box after emptying it.
inline constexpr std::string_view kShowName = "Road2";

// The pictures of the first part (the show built and saved), then of the second (the show opened
// with /AUTOLOAD:, packaged, a picture deleted, saved again); "<name>.png" holds the headless
// run's picture.
inline constexpr std::array<std::string_view, 15> kBuildSteps{
    "start",        "pictures-folder", "first-picture", "second-picture", "third-picture",
    "drag-between", "dropped-between", "drag-onto",     "dropped-onto",   "drag-move",
    "moved",        "save-as",         "path-box",      "name-typed",     "saved"};
inline constexpr std::array<std::string_view, 13> kReopenSteps{
    "autoloaded",           "show-panel",     "colour-picked", "package-asks-save", "package-panel",
    "package-saved",        "package-closed", "panel-closed",  "picture-panel",     "picture-deleted",
    "picture-panel-closed", "save-again",     "resaved"};

// What the show holds after each part: the main files of its items, in order.
inline constexpr std::array<std::string_view, 4> kBuiltItems{"Greyscale.jpg", "Portrait.jpg", "Greyscale.jpg",
                                                             "Portrait.jpg"};
inline constexpr std::array<std::string_view, 3> kReopenedItems{"Portrait.jpg", "Greyscale.jpg", "Portrait.jpg"};
// The background colour picked, as the show file keeps it (dark red as 0x00BBGGRR).
inline constexpr std::string_view kPickedColourKey = "BackgroundColor=128";

}  // namespace tellarion::app::test::second_road
