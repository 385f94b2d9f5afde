// Dragging items in the main window: a bin file, a storyboard item or a file dragged in from
// outside is picked up after the mouse moved 10 pixels, follows the mouse in the dragged-item
// window and is dropped on the show tile or the storyboard; a storyboard item dropped outside
// the storyboard's zone stays out of the show.
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "ctlkit/control.h"
#include "program/tellarion_program.h"
#include "storyboard/storyboard_ctrl.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/crt.h"
#include "win/registry.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"

namespace tellarion::app {

namespace {

constexpr int kDragThreshold = 10;
constexpr float kDraggedScale = 1.2f;

// A second move that arrives while the first one sets the drag up must not start another.
std::atomic<bool> g_setting_up{false};

// The right and bottom edges lie outside, so two areas that only touch never both claim a point,
// and an area of zero width or height holds none.
bool Inside(const LayoutRect& r, POINT p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// The coordinates are taken as signed values: while the mouse is captured they go negative to the
// left of the window or above it.
POINT ClientPoint(LPARAM lparam) { return POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}; }

// A point of one window's client area in another's.
POINT Between(HWND from, HWND to, POINT p) {
  // A null source leaves the point as it is; a null target leaves it in screen coordinates.
  if (from != nullptr && from != to) {
    ClientToScreen(from, &p);
    if (to != nullptr) ScreenToClient(to, &p);
  }
  return p;
}

// The bin names files on the desktop "Desktop\..."; the desktop's folder replaces that name.
std::string WithDesktopFolder(const std::string& path) {
  // The prefix is eight characters long with its backslash and is compared without regard to case.
  // Every way out but the last gives the path back unchanged, so a registry failure costs only the
  // replacement.
  if (path.size() < 8 || _strnicmp(path.c_str(), "Desktop\\", 8) != 0) return path;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return path;
  char desktop[MAX_PATH] = {};
  // One byte less than the buffer is offered, so the zeroed last byte ends the string even if the
  // stored value has no terminator.
  DWORD size = sizeof desktop - 1;
  DWORD type = 0;
  const LSTATUS status = RegQueryValueExA(key, "Desktop", nullptr, &type, reinterpret_cast<BYTE*>(desktop), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || desktop[0] == '\0') return path;
  std::string folder = desktop;
  // The part of the path that is kept starts at index 7, the backslash itself: with the folder
  // D:\Desk, Desktop\a.bmp gives D:\Desk\a.bmp. A folder that ends in a backslash would otherwise
  // double it.
  if (folder.back() == '\\') folder.pop_back();
  return folder + path.substr(7);
}

// Gives null for a null strip as well as for one that is no StoryboardCtrl, so callers test the
// result before use.
StoryboardCtrl* Strip(StoryboardStrip* strip) { return dynamic_cast<StoryboardCtrl*>(strip); }

}  // namespace

// True means only that a path was given. For a file of unknown kind, kind becomes kNoDraggedKind
// and path keeps its former value; MoveItemDrag then neither calls DragMove nor marks the drag as
// started.
bool ItemDrag::SetFile(const char* file) {
  if (file == nullptr || *file == '\0') return false;
  const int classified = ClassifyContentFile(file);
  kind = classified == kContentUnknown ? kNoDraggedKind : classified;
  if (classified != kContentUnknown) path = file;
  return true;
}

void ItemDrag::ForgetOutsideFile() {
  from_outside = false;
  kind = kNoDraggedKind;
  path.clear();
}

void TellarionProgram::BeginItemDrag(HWND window, UINT, WPARAM, LPARAM lparam) {
  const POINT p = Between(window, main_hwnd(), ClientPoint(lparam));
  auto arm = [&](bool capture, bool from_bin, bool from_storyboard) {
    drag_.button_down = true;
    if (capture) {
      // With the capture, the main window goes on getting the moves and the release when the
      // pointer leaves it.
      SetCapture(main_hwnd());
      drag_.mouse_captured = true;
    }
    drag_.from_bin = from_bin;
    drag_.from_outside = false;
    drag_.from_storyboard = from_storyboard;
  };
  if (Inside(layout()[kLayoutBin], p)) {
    if (current_bin_item >= 0) arm(true, true, false);
  } else if (Inside(layout()[kLayoutShowTile], p)) {
    // The tile sets no source flag, so StartItemDrag finds nothing to pick up, started stays false
    // and the release counts as a click.
    arm(false, false, false);
  } else if (Inside(layout()[kLayoutStoryboard], p)) {
    arm(true, false, true);
  }
}

// Centres the dragged-item window on a point of the main window's client area, creating the window
// first if needed. A 96 x 72 picture makes a 115 x 86 window, which at screen point 500, 400 is
// placed at 443, 357.
bool TellarionProgram::PlaceDraggedWindow(bool show_sized, POINT client, bool repaint) {
  if (dragged_window() == nullptr && !InitDraggedWindow()) return false;
  drag_.picture_width = show_sized ? 64 : 96;
  drag_.picture_height = show_sized ? 48 : 72;
  const int width = int(drag_.picture_width * kDraggedScale);
  const int height = int(drag_.picture_height * kDraggedScale);
  POINT screen = client;
  ClientToScreen(main_hwnd(), &screen);
  SetWindowPos(dragged_window()->hwnd(), nullptr, screen.x - width / 2, screen.y - height / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
  return true;
}

bool TellarionProgram::MakeDraggedSprite() {
  std::lock_guard lock(display_lock());
  if (wmx_dragged_item() == nullptr || drag_.picture.bits == nullptr) return false;
  drag_.sprite = nullptr;
  if (FAILED(wmx_dragged_item()->CreateSprite(&drag_.sprite, layer_of[9], 0, 0, drag_.picture.width,
                                              drag_.picture.height, kDraggedScale, kDraggedScale, 1,
                                              drag_.picture.bits, drag_.picture.stride, 0)))
    drag_.sprite = nullptr;
  if (drag_.sprite != nullptr) {
    wmx_dragged_item()->SetSpriteFlags(drag_.sprite, 1);
    wmx_dragged_item()->InvalidateSprite(drag_.sprite);
  }
  wmx_dragged_item()->Compose();
  return drag_.sprite != nullptr;
}

// Fills in path, kind, picture and sprite from whichever source flag is set, tested in the order
// bin, storyboard, outside. If the window cannot be made it returns with no picture, so the next
// move past the threshold tries again.
void TellarionProgram::StartItemDrag(POINT client) {
  StoryboardCtrl* board = Strip(storyboard());
  auto picture_of_file = [&] {
    const bool show_file = drag_.kind == kContentShow;
    drag_.picture = ZxrSurface{nullptr, 1, (show_file ? 64 : 96) * 3, show_file ? 64 : 96, show_file ? 48 : 72};
    GetContentIcon(drag_.path, drag_.kind, &drag_.picture);
  };
  if (drag_.from_bin && current_bin_item >= 0 && bin_browser() != nullptr) {
    if (board != nullptr) board->ClearClipboard();
    drag_.path = WithDesktopFolder(bin_browser()->SelectedItemPath());
    drag_.kind = ClassifyContentFile(drag_.path.c_str());
    if (!PlaceDraggedWindow(drag_.kind == kContentShow, client, false)) return;
    picture_of_file();
    MakeDraggedSprite();
    ShowWindow(dragged_window()->hwnd(), SW_SHOWNOACTIVATE);
  } else if (drag_.from_storyboard && board != nullptr) {
    DeselectAll();
    if (!PlaceDraggedWindow(false, client, false)) return;
    POINT screen = client;
    ClientToScreen(main_hwnd(), &screen);
    const int index = board->IndexAtPoint(&screen, true, true);
    const StoryboardItem* item = index < board->GetCount() ? board->ItemAt(index) : nullptr;
    if (item == nullptr) {
      // A press beyond the last item starts no drag.
      g_setting_up = false;
      // Ends the press as if the button went up here. As started is still false this takes the
      // click path, and it gives up the capture and clears from_storyboard, which keeps
      // MoveItemDrag from going on to DragMove.
      EndItemDrag(main_hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
      g_setting_up = true;
      return;
    }
    drag_.path = item->name;
    const ShowObject* object = show()->GetObject(index);
    drag_.kind = object != nullptr ? object->type : kNoDraggedKind;
    drag_.picture =
        ZxrSurface{nullptr, item->normal.format, item->normal.stride, item->normal.width, item->normal.height};
    {
      std::lock_guard lock(display_lock());
      // The drag gets a buffer of its own, since the item leaves the strip below and
      // DropDraggedItem frees these bits. The block gives the lock back before MakeDraggedSprite
      // takes it again.
      if (zxr() != nullptr && item->normal.bits != nullptr &&
          FAILED(zxr()->CreateBuffer24(item->normal.bits, &drag_.picture.bits, item->normal.stride,
                                       item->normal.width, item->normal.height, nullptr, 0)))
        drag_.picture.bits = nullptr;
    }
    MakeDraggedSprite();
    board->RemoveItem(index, false, false);
    board->OpenGapAt(index);
    board->UpdateScrollRange();
    // The slider's position is worked out from the largest scroll offset, so the range is updated
    // first.
    SyncStoryboardSlider();
    board->Cut(index);
    ShowWindow(dragged_window()->hwnd(), SW_SHOWNOACTIVATE);
  } else if (drag_.from_outside) {
    if (board != nullptr) board->ClearClipboard();
    if (!PlaceDraggedWindow(drag_.kind == kContentShow, client, false)) return;
    picture_of_file();
    MakeDraggedSprite();
  }
}

void TellarionProgram::MoveItemDrag(HWND window, UINT, WPARAM, LPARAM lparam) {
  if (g_setting_up.exchange(true)) return;
  const POINT client = Between(window, main_hwnd(), ClientPoint(lparam));
  if (drag_.picture.bits == nullptr && drag_.sprite == nullptr) {
    POINT p = client;
    // A press in the bin is noted in the bin window's client coordinates, so the distance is
    // measured there.
    if (drag_.from_bin && bin_window != nullptr) p = Between(main_hwnd(), bin_window->hwnd(), client);
    // Either axis alone is enough: 9 right and 9 down is still a click, 10 right and 0 down starts
    // the drag.
    if (std::abs(drag_.mouse_down.x - p.x) < kDragThreshold && std::abs(drag_.mouse_down.y - p.y) < kDragThreshold) {
      g_setting_up = false;
      return;
    }
    StartItemDrag(client);
  } else if (dragged_window() != nullptr) {
    PlaceDraggedWindow(drag_.kind == kContentShow, client, true);
    if (wmx_dragged_item() != nullptr) wmx_dragged_item()->UpdateWindowOrigin();
  }
  g_setting_up = false;
  if (drag_.picture.bits != nullptr && wmx_dragged_item() != nullptr && dragged_window() != nullptr) {
    std::lock_guard lock(display_lock());
    RECT whole{};
    GetClientRect(dragged_window()->hwnd(), &whole);
    wmx_dragged_item()->InvalidateWindowRect(&whole);
    wmx_dragged_item()->Present();
  }
  // The first move past the threshold gets here in the same call that set the drag up. Once
  // started is set, EndItemDrag treats the release as a drop instead of a click.
  if ((drag_.from_bin || drag_.from_outside || drag_.from_storyboard) && drag_.kind != kNoDraggedKind &&
      !drag_.path.empty()) {
    if (StoryboardCtrl* board = Strip(storyboard()); board != nullptr)
      board->DragMove(drag_.path.c_str(), drag_.kind, client.x, client.y);
    drag_.started = true;
  }
}

void TellarionProgram::DropDraggedItem(POINT client) {
  char kept[260] = {};
  INorvControl* box = folder_path_box();
  if (box != nullptr) box->GetText(kept, sizeof kept);
  const bool show_file = drag_.kind == kContentShow;
  auto loading = [&] {
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    if (box != nullptr) {
      std::string status = LoadText(16);
      box->SetText(status.empty() ? "Loading show...." : status.c_str());
      box->Invalidate(nullptr, TRUE);
    }
  };
  auto restore = [&] {
    if (box != nullptr) {
      box->SetText(kept);
      box->Invalidate(nullptr, TRUE);
    }
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  };
  if (StoryboardCtrl* tile = Strip(show_tile());
      tile != nullptr && Inside(layout()[kLayoutShowTile], client) && (current_bin_item >= 0 || drag_.from_outside)) {
    if (show_file) {
      // Kept before the question is asked, so the path and picture are at hand if the load happens
      // later.
      KeepPendingShow(drag_.path, drag_.picture);
      // The save question may leave the load to the save-as panel's closing.
      if (QuerySaveChanges()) {
        loading();
        tile->DropItem(&drag_.picture, drag_.path.c_str(), kContentShow, client.x, client.y);
        restore();
      }
    } else {
      tile->DropItem(&drag_.picture, drag_.path.c_str(), drag_.kind, client.x, client.y);
    }
  }
  const LayoutRect& board_place = layout()[kLayoutStoryboard];
  // The zone reaches from the top of the window to half a strip below the storyboard: with y 400
  // and height 100 it runs from 0 to 550.
  LayoutRect zone{board_place.x, 0, board_place.width, board_place.y + board_place.height * 3 / 2};
  if (drag_.from_storyboard) {
    // An item from the storyboard gets the window's whole width plus half a dragged picture at
    // either side. A 115-pixel picture gives 57, so in an 800-pixel window the zone runs from -57
    // to 857.
    const int half = int(drag_.picture_width * kDraggedScale) / 2;
    zone.x = -half;
    zone.width = layout()[kLayoutMainWindow].width + 2 * half;
  }
  if (show_file) loading();
  if (StoryboardCtrl* board = Strip(storyboard()); board != nullptr && Inside(zone, client))
    board->DropItem(&drag_.picture, drag_.path.c_str(), drag_.kind, client.x, client.y);
  {
    std::lock_guard lock(display_lock());
    // The sprite goes before the bits it was made from. Both pointers are stale after this block
    // until EndItemDrag sets them to null.
    if (wmx_dragged_item() != nullptr) wmx_dragged_item()->DeleteSprite(drag_.sprite);
    if (zxr() != nullptr && drag_.picture.bits != nullptr) zxr()->FreeBuffer(drag_.picture.bits);
  }
  if (show_file) restore();
}

void TellarionProgram::EndItemDrag(HWND window, UINT, WPARAM, LPARAM lparam) {
  StoryboardCtrl* board = Strip(storyboard());
  if (board != nullptr) board->StopScrollAnimation();
  if (dragged_window() == nullptr && !InitDraggedWindow()) return;
  ShowWindow(dragged_window()->hwnd(), SW_HIDE);
  drag_.button_down = false;
  // If the capture is held, ReleaseCapture sends WM_CAPTURECHANGED before it returns, so
  // button_down is already false when that message is handled.
  ReleaseCapture();
  drag_.mouse_captured = false;
  const POINT client = Between(window, main_hwnd(), ClientPoint(lparam));
  if (drag_.from_bin) {
    if (bin_browser() != nullptr && bin_window != nullptr) {
      const POINT in_bin = Between(main_hwnd(), bin_window->hwnd(), client);
      bin_browser()->HandleMessage(in_bin.x, in_bin.y, 5);
    }
    drag_.from_bin = false;
  }
  if (!drag_.started) {
    // A release before the drag started is a click on a slot or on the show tile.
    StoryboardStrip* clicked = Inside(layout()[kLayoutStoryboard], client) ? storyboard()
                               : Inside(layout()[kLayoutShowTile], client) ? show_tile()
                                                                            : nullptr;
    if (StoryboardCtrl* strip = Strip(clicked); strip != nullptr) {
      ResetBinButtons();
      POINT screen = client;
      ClientToScreen(main_hwnd(), &screen);
      if (!strip->SelectAtPoint(&screen, false, false)) {
        CloseFloatingPanels();
        DeselectAll();
      }
    }
  } else {
    drag_.started = false;
    if (drag_.sprite != nullptr) {
      DropDraggedItem(client);
      drag_.path.clear();
      // MoveItemDrag takes null bits and a null sprite as the sign that the next drag has yet to
      // be set up.
      drag_.sprite = nullptr;
      drag_.picture.bits = nullptr;
      drag_.kind = kNoDraggedKind;
      RedrawShowArea(0);
    }
  }
  // Cleared this late because DropDraggedItem reads it to choose the drop zone.
  drag_.from_storyboard = false;
  // A drop may have given the show its first item (or taken its last): Save and Play follow.
  UpdateMainPanelButtons();
}

}  // namespace tellarion::app
