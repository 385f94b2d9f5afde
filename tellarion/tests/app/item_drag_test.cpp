// Dragging items: files dragged in from outside through the main window's drop target (the
// first file only; a shortcut by its target; unknown files refused), and storyboard items that
// start moving only after 10 pixels and leave the show when dropped below the storyboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_fakes.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "program/tellarion_program.h"
#include "running_program.h"
#include "storyboard/storyboard_ctrl.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/com.h"
#include "win/ole.h"
#include "win/shlobj.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

POINT ScreenOf(TellarionProgram& program, LayoutEntry entry, int dx, int dy) {
  const LayoutRect& r = program.layout()[std::size_t(entry)];
  POINT p{r.x + dx, r.y + dy};
  ClientToScreen(program.main_hwnd(), &p);
  return p;
}

// A shortcut file made through the layer's shell link object.
bool MakeShortcut(const std::string& shortcut, const std::string& target) {
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return false;
  IPersistFile* file = nullptr;
  bool made = SUCCEEDED(link->SetPath(target.c_str())) &&
              SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
  if (made) {
    std::u16string wide(shortcut.begin(), shortcut.end());
    made = SUCCEEDED(file->Save(wide.c_str(), TRUE));
    file->Release();
  }
  link->Release();
  return made;
}

std::vector<std::string> ShowFiles(TellarionProgram& program) {
  std::vector<std::string> files;
  for (int i = 0; i < program.show()->GetObjectCount(); ++i) {
    const std::string& name = program.show()->GetObject(i)->main_file();
    files.push_back(name.substr(name.find_last_of('\\') + 1));
  }
  return files;
}

TEST(ItemDrag, FilesFromOutsideAreTakenOneAtATimeAndUnknownOnesRefused) {
  test::RunningProgram running("item-drag-outside");
  const fs::path folder = running.folder();
  for (const char* name : {"A.bmp", "B.bmp", "C.bmp", "odd.qqq"}) std::ofstream(folder / name) << "BM";
  const std::string shortcut = running.WinPath(folder / "A shortcut.lnk");
  running.Run([&](TellarionProgram& program) {
    ASSERT_TRUE(MakeShortcut(shortcut, running.WinPath(folder / "C.bmp")));
    if (norv::test::have_tool("lnkinfo")) {
      std::string info;
      norv::test::run_tool({"lnkinfo", (folder / "A shortcut.lnk").string()}, &info);
      EXPECT_NE(info.find("C.bmp"), std::string::npos) << info;
    }
    const POINT over = ScreenOf(program, kLayoutStoryboard, 20, 20);
    struct Row {
      std::vector<fs::path> files;
      DWORD effect;
      const char* taken;
    };
    const std::vector<Row> rows = {
        {{folder / "B.bmp", folder / "A.bmp", folder / "C.bmp"}, DROPEFFECT_LINK, "B.bmp"},
        {{folder / "A shortcut.lnk"}, DROPEFFECT_LINK, "C.bmp"},
        {{folder / "odd.qqq", folder / "A.bmp"}, DROPEFFECT_NONE, ""},
    };
    for (const Row& row : rows) {
      std::vector<std::string> host;
      for (const fs::path& file : row.files) host.push_back(file.string());
      EXPECT_EQ(norv::desktop::drag_enter(over.x, over.y, host), row.effect) << host[0];
      const std::string& taken = program.item_drag().path;
      EXPECT_EQ(taken.substr(taken.find_last_of('\\') + 1), std::string(row.taken)) << host[0];
      // Leaving the window ends the drag.
      norv::desktop::drag_leave();
      EXPECT_EQ(program.item_drag().kind, kNoDraggedKind);
      EXPECT_TRUE(program.item_drag().path.empty());
      EXPECT_FALSE(program.item_drag().button_down);
    }
    // A picture moved over the storyboard and dropped there joins the show.
    EXPECT_EQ(norv::desktop::drag_enter(over.x, over.y, {(folder / "A.bmp").string()}), DWORD(DROPEFFECT_LINK));
    EXPECT_EQ(norv::desktop::drag_over(over.x + 15, over.y + 5), DWORD(DROPEFFECT_LINK));
    EXPECT_TRUE(program.item_drag().started);
    EXPECT_EQ(norv::desktop::drag_drop(over.x + 15, over.y + 5), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(ShowFiles(program), std::vector<std::string>{"A.bmp"});
    EXPECT_EQ(program.item_drag().kind, kNoDraggedKind);
    EXPECT_FALSE(program.item_drag().from_outside);
  });
}

TEST(ItemDrag, AStoryboardItemMovesAfterTenPixelsAndLeavesTheShowBelowTheZone) {
  test::RunningProgram running("item-drag-storyboard");
  const fs::path folder = running.folder();
  for (const char* name : {"A.bmp", "B.bmp", "C.bmp"}) std::ofstream(folder / name) << "BM";
  running.Run([&](TellarionProgram& program) {
    auto* board = dynamic_cast<StoryboardCtrl*>(program.storyboard());
    ASSERT_NE(board, nullptr);
    for (const char* name : {"A.bmp", "B.bmp", "C.bmp"}) program.show()->AppendFile(running.WinPath(folder / name).c_str());
    board->Rebuild();
    const LayoutRect& place = program.layout()[kLayoutStoryboard];
    const HWND main = program.main_hwnd();
    auto send = [&](UINT message, int x, int y) { SendMessageA(main, message, MK_LBUTTON, MAKELPARAM(x, y)); };
    // Press on the first item.
    const int x = place.x + board->PiconWidth() / 2, y = place.y + place.height / 2;
    send(WM_LBUTTONDOWN, x, y);
    EXPECT_TRUE(program.item_drag().button_down);
    EXPECT_TRUE(program.item_drag().from_storyboard);
    send(WM_MOUSEMOVE, x + 9, y + 9);
    EXPECT_FALSE(program.item_drag().started);
    EXPECT_EQ(program.item_drag().sprite, nullptr);
    EXPECT_EQ(program.show()->GetObjectCount(), 3);
    send(WM_MOUSEMOVE, x + 10, y);
    EXPECT_TRUE(program.item_drag().started);
    EXPECT_NE(program.item_drag().sprite, nullptr);
    EXPECT_EQ(ShowFiles(program), (std::vector<std::string>{"B.bmp", "C.bmp"}));
    // Dropped far below the storyboard: the item stays out of the show.
    const int below = place.y + place.height * 3 / 2 + 5;
    send(WM_MOUSEMOVE, x + 10, below);
    send(WM_LBUTTONUP, x + 10, below);
    EXPECT_FALSE(program.item_drag().started);
    EXPECT_FALSE(program.item_drag().button_down);
    EXPECT_EQ(program.item_drag().sprite, nullptr);
    EXPECT_EQ(ShowFiles(program), (std::vector<std::string>{"B.bmp", "C.bmp"}));

    // Dropped to the left of the storyboard, inside the zone's height: back into the show.
    send(WM_LBUTTONDOWN, x, y);
    send(WM_MOUSEMOVE, x + 30, y);
    EXPECT_TRUE(program.item_drag().started);
    EXPECT_EQ(program.show()->GetObjectCount(), 1);
    send(WM_MOUSEMOVE, place.x - 5, y);
    send(WM_LBUTTONUP, place.x - 5, y);
    EXPECT_EQ(program.show()->GetObjectCount(), 2);
  });
}

// A move that comes while the first move is still setting the drag up (a picon being read, say)
// is left out: the drag gets one picture.
TEST(ItemDrag, AMoveDuringTheSetUpIsLeftOut) {
  test::RunningProgram running("item-drag-setup");
  const fs::path folder = running.folder();
  std::ofstream(folder / "A.bmp") << "BM";
  test::CallLog log;
  TellarionProgram* started = nullptr;
  int picons_asked = 0;
  auto cache = [&] {
    auto* made = new test::FakePiconCache(&log, S_OK);
    made->on_get_picon = [&] {
      if (++picons_asked > 1 || started == nullptr) return;
      started->MoveItemDrag(started->main_hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(140, 60));
    };
    return static_cast<IPiconCache*>(made);
  };
  running.Run(
      [&](TellarionProgram& program) {
        started = &program;
        ASSERT_NE(program.picon_cache(), nullptr);
        ASSERT_TRUE(program.SetDraggedFile(running.WinPath(folder / "A.bmp").c_str()));
        program.item_drag().from_outside = true;
        program.MoveItemDrag(program.main_hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 60));
        EXPECT_EQ(picons_asked, 1);
        EXPECT_TRUE(program.item_drag().started);
        EXPECT_NE(program.item_drag().sprite, nullptr);
        program.EndItemDrag(program.main_hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(600, 400));
        program.item_drag().from_outside = false;
        started = nullptr;
      },
      cache);
}

// A show dragged onto the show tile while the show has unsaved changes: the save question comes
// first, and the dropped show waits for the save-as panel to close.
TEST(ItemDrag, AShowDroppedOnTheShowTileWaitsForTheSaveQuestion) {
  test::RegisterServer("ctlkit2.so");
  test::RunningProgram running("item-drag-show");
  const fs::path folder = running.folder();
  std::ofstream(folder / "A.bmp") << "BM";
  std::ofstream(folder / "Trip.tlv") << "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n";
  running.Run([&](TellarionProgram& program) {
    program.show()->AppendFile(running.WinPath(folder / "A.bmp").c_str());
    program.storyboard()->Rebuild();
    program.set_show_modified(true);
    const POINT tile = ScreenOf(program, kLayoutShowTile, 20, 20);
    EXPECT_EQ(norv::desktop::drag_enter(tile.x, tile.y, {(folder / "Trip.tlv").string()}), DWORD(DROPEFFECT_LINK));
    EXPECT_EQ(norv::desktop::drag_over(tile.x + 12, tile.y + 2), DWORD(DROPEFFECT_LINK));
    // The question is answered by its default button, Yes: the save-as panel opens.
    EXPECT_EQ(norv::desktop::drag_drop(tile.x + 12, tile.y + 2), DWORD(DROPEFFECT_COPY));
    EXPECT_NE(program.save_as_window, nullptr);
    EXPECT_EQ(program.pending_action, kPendingLoadShow);
    EXPECT_EQ(program.pending_show_path, running.WinPath(folder / "Trip.tlv"));
    EXPECT_EQ(ShowFiles(program), std::vector<std::string>{"A.bmp"});
    program.SaveAsClose();
  });
}

}  // namespace
}  // namespace tellarion::app
