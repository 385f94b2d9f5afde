// The main panel follows the show as a person builds it with the mouse, on the program's own
// panel: Save and Play come with the first picture however it came in, a show opened on the
// command line fills the show tile and can be played, saved and packaged, the folder buttons go
// down for the folder the bin shows, and the strips stay drawn when a control repaints the
// window at once (as the buttons do after "Delete Picture" in the property window).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ctlkit/com_ref.h"
#include "ctlkit/control.h"
#include "norv/desktop_test.h"
#include "program/tellarion_program.h"
#include "running_program.h"
#include "storyboard/storyboard_ctrl.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/registry.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;

// Set by an initializer at namespace scope, which runs before main, so the clock is chosen before
// any test makes a program.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

constexpr long kPlay = 1173, kSave = 1179;
// Bits in the state word that a control's GetState returns.
constexpr DWORD kGreyed = 0x20, kDown = 0x1;

// A missing panel or button gives all bits set, so it reads as both greyed and down. The checks
// that a button is enabled, or is up, therefore fail for a button that is not there.
DWORD StateOf(TellarionProgram& program, long id) {
  if (program.main_panel() == nullptr) return ~DWORD(0);
  const ctlkit::ComRef<INorvControl> control(program.main_panel()->FindControlById(id));
  return control.get() != nullptr ? DWORD(control->GetState()) : ~DWORD(0);
}
bool Greyed(TellarionProgram& program, long id) { return (StateOf(program, id) & kGreyed) != 0; }

// Layout rectangles are relative to the main window's client area, while the desktop's drag calls
// take screen positions, hence the conversion.
POINT OnScreen(TellarionProgram& program, LayoutEntry entry, int dx, int dy) {
  const LayoutRect& r = program.layout()[std::size_t(entry)];
  POINT p{r.x + dx, r.y + dy};
  ClientToScreen(program.main_hwnd(), &p);
  return p;
}

// A 24-bit BMP of one grey, so that a strip shows something other than its empty cells.
void WritePicture(const fs::path& path, std::uint8_t shade) {
  // A row of 8 pixels takes 24 bytes, already a multiple of 4 as BMP rows must be, so no padding
  // is needed. The pixels take 8 * 8 * 3 = 192 bytes and the whole file 246.
  constexpr std::uint32_t kSide = 8, kPixels = kSide * kSide * 3, kHeader = 54;
  // Fills the whole file with the shade, which settles the pixels; the 54 header bytes are then
  // written over it.
  std::string bytes(kHeader + kPixels, char(shade));
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    // BMP numbers are stored with the lowest byte first, whatever the order on the machine.
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = char(value >> (8 * i));
  };
  bytes[0] = 'B', bytes[1] = 'M';
  put32(2, kHeader + kPixels);
  put32(6, 0);
  put32(10, kHeader);
  put32(14, 40);
  put32(18, kSide);
  put32(22, kSide);
  // Two 16-bit fields in one write: one plane in the low half and 24 bits per pixel in the high
  // half.
  put32(26, 1 | (24u << 16));
  put32(30, 0);
  put32(34, kPixels);
  // The last four header fields, at 38, 42, 46 and 50, still hold the shade and must be zeroed.
  for (std::size_t at = 38; at < kHeader; at += 4) put32(at, 0);
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(MainPanelFollowsTheShow, SaveAndPlayComeWithTheFirstPictureAddedWithTheMouse) {
  test::RegisterServer("ctlkit2.so");
  test::RunningProgram running("main-panel-mouse");
  const fs::path picture = running.folder() / "A.bmp";
  WritePicture(picture, 0x40);
  running.Run(
      [&](TellarionProgram& program) {
        struct Row {
          const char* how;
          std::function<void()> add;
        } rows[] = {
            {"a double click in the bin", [&] { program.DoubleClickLoad(running.WinPath(picture)); }},
            {"a drag from another program onto the storyboard",
             [&] {
               const POINT at = OnScreen(program, kLayoutStoryboard, 60, 40);
               // The drag enters 40 pixels to the right of the drop point and moves in by steps of
               // 20, so it passes over the storyboard as a real one would and does not drop where
               // it entered.
               norv::desktop::drag_enter(at.x + 40, at.y, {picture.string()});
               norv::desktop::drag_over(at.x + 20, at.y);
               norv::desktop::drag_over(at.x, at.y);
               norv::desktop::drag_drop(at.x, at.y);
             }},
        };
        for (const Row& row : rows) {
          SCOPED_TRACE(row.how);
          // Each row starts from an empty show. The strip and the buttons are brought up to date
          // by hand, so that the greyed state asserted next is known to precede the picture and
          // the change comes from the row's action.
          program.show()->ClearObjects();
          program.storyboard()->Rebuild();
          program.UpdateMainPanelButtons();
          ASSERT_TRUE(Greyed(program, kPlay));
          ASSERT_TRUE(Greyed(program, kSave));
          row.add();
          norv::desktop::run_until_idle();
          EXPECT_EQ(program.show()->GetObjectCount(), 1);
          EXPECT_FALSE(Greyed(program, kPlay));
          EXPECT_FALSE(Greyed(program, kSave));
        }
      },
      {}, {}, true);
}

TEST(MainPanelFollowsTheShow, AShowOpenedOnTheCommandLineFillsTheShowTileAndCanBePlayedSavedAndPackaged) {
  test::RegisterServer("ctlkit2.so");
  test::RunningProgram running("main-panel-autoload");
  const fs::path folder = running.folder();
  WritePicture(folder / "A.bmp", 0x40);
  WritePicture(folder / "B.bmp", 0xC0);
  const fs::path show = folder / "Trip.tlv";
  // A small show file with two pictures. Their paths are written in Windows form, since the
  // program reads them from the file.
  std::ofstream(show) << "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n\n[Object 0]\nFilename="
                      << running.WinPath(folder / "A.bmp") << "\nType=2\n\n[Object 1]\nFilename="
                      << running.WinPath(folder / "B.bmp") << "\nType=2\n";
  // Must come before Run, which starts the program with this command line.
  running.set_command_line("/AUTOLOAD:" + running.WinPath(show));
  bool started = false;
  // The checks run in this callback because the load belongs to the start of the program; the body
  // given to Run has nothing to do.
  running.set_started([&](TellarionProgram& program) {
    started = true;
    EXPECT_EQ(program.show()->GetObjectCount(), 2);
    auto* tile = dynamic_cast<StoryboardCtrl*>(program.show_tile());
    ASSERT_NE(tile, nullptr);
    // The tile holds one item, the show file itself, while its two pictures are counted in the
    // show.
    ASSERT_EQ(tile->GetCount(), 1);
    EXPECT_EQ(tile->ItemAt(0)->name, running.WinPath(show));
    EXPECT_FALSE(Greyed(program, kPlay));
    EXPECT_FALSE(Greyed(program, kSave));
    // The show's own panel (Loop, background colour, volume, Package) opens from the tile.
    EXPECT_TRUE(tile->Select(0, false, false, false));
    // The last argument is true for the show tile's item; the storyboard's panel is opened with
    // false further down.
    EXPECT_TRUE(program.OpenPropertyPanel(0, false, true));
    EXPECT_TRUE(program.property_panel_open);
    program.CloseFloatingPanels();
  });
  running.Run([](TellarionProgram&) {}, {}, {}, true);
  // Without this check the test would pass even if the callback, and every check in it, had never
  // run.
  EXPECT_TRUE(started);
}

TEST(MainPanelFollowsTheShow, TheFolderButtonsGoDownForTheFolderTheBinShows) {
  for (const char* server : {"rvx.so", "binlook.so", "ctlkit2.so"}) test::RegisterServer(server);
  test::RunningProgram running("main-panel-folders");
  const fs::path content = test::MakeContent(running);
  running.Run(
      [&](TellarionProgram& program) {
        // The main panel's own buttons: Shows, Pictures, Effects, Sounds, Music.
        const long ids[] = {1181, 1172, 1159, 1184, 1169};
        // One digit for each button in the order of ids, 1 for down, so "00100" means that Effects
        // alone is down. Comparing the whole string also catches a button that stayed down from
        // the folder before.
        auto down = [&] {
          std::string which;
          for (long id : ids) which += (StateOf(program, id) & kDown) != 0 ? '1' : '0';
          return which;
        };
        ASSERT_TRUE(program.CreateBinBrowser());
        EXPECT_EQ(down(), "10000") << "the bin opens on Shows";
        // Pictures is opened twice to show that its button stays down and does not toggle. The
        // content folder itself belongs to no button, so all go up, and Sounds then follows from
        // that state.
        struct Row {
          std::function<void()> open;
          const char* down;
        } rows[] = {
            {[&] { program.OpenEffectsFolder(); }, "00100"},
            {[&] { program.OpenPicturesFolder(); }, "01000"},
            {[&] { program.OpenPicturesFolder(); }, "01000"},
            {[&] { program.OpenMusicFolder(); }, "00001"},
            {[&] { program.OpenBinFolder(running.WinPath(content).c_str()); }, "00000"},
            {[&] { program.OpenSoundsFolder(); }, "00010"},
        };
        for (std::size_t i = 0; i < std::size(rows); ++i) {
          rows[i].open();
          EXPECT_EQ(down(), rows[i].down) << i;
        }
      },
      {}, {}, true);
  // The key is shared by the tests in this process and would otherwise carry over into later ones.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo");
}

// The main window's picture in the rectangle of each strip.
std::vector<std::uint32_t> StripPixels(TellarionProgram& program) {
  const norv::desktop::Image window = norv::desktop::capture_window(program.main_hwnd());
  std::vector<std::uint32_t> pixels;
  for (LayoutEntry entry : {kLayoutShowTile, kLayoutStoryboard}) {
    const LayoutRect& r = program.layout()[std::size_t(entry)];
    // The window's size also bounds the loops, so a strip that reaches past the captured picture
    // is cut off and not read outside it.
    for (int y = r.y; y < r.y + r.height && y < window.height; ++y)
      for (int x = r.x; x < r.x + r.width && x < window.width; ++x) pixels.push_back(window.at(x, y));
  }
  return pixels;
}

// Each action is followed at once by a capture of the strips, then by a redraw of the show area
// and a second capture. If the repaint had covered the strips, the redraw would change the pixels
// and the two captures would differ. The two grey shades make the pictures differ from each other
// and from empty cells.
TEST(MainPanelFollowsTheShow, TheStripsStayDrawnWhenAControlRepaintsTheWindowAtOnce) {
  test::RegisterServer("ctlkit2.so");
  test::RunningProgram running("main-panel-paint");
  const fs::path folder = running.folder();
  WritePicture(folder / "A.bmp", 0x40);
  WritePicture(folder / "B.bmp", 0xC0);
  running.Run(
      [&](TellarionProgram& program) {
        // A show with its tile, and two pictures on the storyboard.
        program.NewShow();
        for (const char* name : {"A.bmp", "B.bmp"}) program.show()->AppendFile(running.WinPath(folder / name).c_str());
        // AppendFile is called on the show alone, so the storyboard is rebuilt from it before
        // anything is drawn.
        program.storyboard()->Rebuild();
        norv::desktop::run_until_idle();
        struct Row {
          const char* what;
          std::function<void()> act;
        } rows[] = {
            {"a repaint the panel asks for at once",
             [&] { RedrawWindow(program.main_hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }},
            {"Delete Picture with the property window open",
             [&] {
               ASSERT_TRUE(program.storyboard()->Select(0, false, false, false));
               ASSERT_TRUE(program.OpenPropertyPanel(0, false, false));
               norv::desktop::run_until_idle();
               // What the panel sink does for the property panel's delete button.
               program.DeleteSelection();
               program.UpdateMainPanelButtons();
               program.UpdatePropertyPanel();
             }},
        };
        for (const Row& row : rows) {
          SCOPED_TRACE(row.what);
          row.act();
          // Taken without running the message loop first, so that a later repaint cannot hide
          // strips that were missing right after the action.
          const std::vector<std::uint32_t> shown = StripPixels(program);
          program.RedrawShowArea(0);
          // A plain comparison keeps thousands of pixel values out of the failure message.
          EXPECT_TRUE(shown == StripPixels(program)) << "the strips are not drawn over the panel's picture";
        }
        // Two pictures were added and the second row deleted one, which shows that the deletion
        // really took place.
        EXPECT_EQ(program.show()->GetObjectCount(), 1);
        program.CloseFloatingPanels();
      },
      {}, {}, true);
}

}  // namespace
}  // namespace tellarion::app
