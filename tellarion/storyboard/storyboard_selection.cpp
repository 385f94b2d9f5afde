// Selection shared by the two strips, scrolling by keys, the slider and the right-button grab
// with its fling.
#include <cstdlib>
#include <mutex>

#include "storyboard/storyboard_ctrl.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "zxr/iwmx.h"

namespace tellarion::app {

namespace {

// Moves the selection between the picture and audio cells of a strip and its Other(), and changes
// the strip's scroll position. SelectAtPoint turns a point into an index and a cell for Select,
// which clears an old selection through Deselect before setting the new one. A grab runs
// BeginGrabScroll, GrabScrollMove and EndGrabScroll in that order, sharing the last two cursor
// positions. Code here that writes scroll_ calls UpdateScrollRange before Redraw.
void ComposeAndPresent(StoryboardHost& host) {
  IWMX* display = host.display();
  if (display == nullptr) return;
  std::lock_guard lock(host.display_lock());
  display->Compose();
  display->Present();
}

}  // namespace

// Picking the selected cell again clears it and returns false, the same result as for an index
// outside 0 to count_ - 1.
bool StoryboardCtrl::Select(int index, bool scroll_into_view, bool audio_cell, bool keep_buttons) {
  if (index < 0 || index >= count_) return false;
  host_->MediaBinStep();
  host_->StopAllSounds();
  StoryboardCtrl* other = Other();
  const bool other_selected = other != nullptr && other != this && other->HasSelection();
  if (has_selection_ || other_selected) {
    const bool follow = host_->PropertyPanelOpen();
    // Pending narration is taken only while the panel is open, and before the selection moves to
    // another cell.
    if (follow && host_->TakePendingNarration()) host_->KeepNarration();
    if (has_selection_) {
      const bool same = selected_index_ == index && audio_cell_selected_ == audio_cell;
      Deselect();
      if (same) {
        host_->CloseFloatingPanels();
        return false;
      }
    }
    if (other_selected) other->Deselect();
    selected_index_ = index;
    audio_cell_selected_ = audio_cell;
    has_selection_ = true;
    if (follow) host_->OpenPropertyPanel(index, audio_cell, show_tile_layout_);
  }
  selected_index_ = index;
  audio_cell_selected_ = audio_cell;
  has_selection_ = true;
  if (scroll_into_view) ScrollIntoView(index, false);
  if (StoryboardItem* item = Item(index); item != nullptr) {
    if (audio_cell && item->audio_sprite != nullptr) {
      UpdateAudioCell(index);
      ComposeAndPresent(*host_);
    } else if (!audio_cell && item->picture_sprite != nullptr) {
      UpdatePictureCell(index);
      ComposeAndPresent(*host_);
    }
  }
  Redraw();
  if (!keep_buttons) host_->UpdateMainPanelButtons();
  return true;
}

bool StoryboardCtrl::Deselect() {
  if (!has_selection_) return false;
  StoryboardItem* item = Item(selected_index_);
  if (item == nullptr) return true;
  // The flag falls before the cell is updated, while audio_cell_selected_ still tells which of the
  // two cells that is.
  has_selection_ = false;
  if (!audio_cell_selected_) {
    UpdatePictureCell(selected_index_);
    if (item->picture_sprite != nullptr) ComposeAndPresent(*host_);
  } else {
    UpdateAudioCell(selected_index_);
    if (item->audio_sprite != nullptr) {
      if (IWMX* display = host_->display(); display != nullptr) {
        // This lock must end with its block, since ComposeAndPresent takes the same one again.
        std::lock_guard lock(host_->display_lock());
        display->InvalidateSprite(item->audio_sprite);
      }
      ComposeAndPresent(*host_);
    }
  }
  has_selection_ = false;
  audio_cell_selected_ = false;
  host_->UpdateMainPanelButtons();
  return true;
}

bool StoryboardCtrl::SelectAtPoint(const POINT* screen_point, bool scroll_into_view, bool keep_buttons) {
  if (screen_point == nullptr) return false;
  const POINT client = ToClient(*screen_point);
  // With picture_height 60 and row_gap 4 the border is y_ + 66: a point there is still in the
  // picture cell, one at y_ + 67 in the audio cell.
  const bool audio_cell = client.y > y_ + layout_.picture_height + (3 * layout_.row_gap) / 2;
  return Select(IndexAtPoint(screen_point, true, true), scroll_into_view, audio_cell, keep_buttons);
}

int StoryboardCtrl::ScrollForward(int amount) {
  const int first = first_visible_;
  // With first 3 and 5 slots visible, -2 aims at 11, the end of a page that starts at the old last
  // slot 7; an amount of 1 aims at 8.
  if (amount == -1)
    ScrollIntoView(count_, true);
  else if (amount == -2)
    ScrollIntoView(first + 2 * visible_count_ - 2, true);
  else
    ScrollIntoView(first + visible_count_ - 1 + amount, true);
  return first_visible_;
}

int StoryboardCtrl::ScrollBack(int amount) {
  const int first = first_visible_;
  if (amount == -1)
    ScrollIntoView(0, true);
  else if (amount == -2)
    ScrollIntoView(first - visible_count_ + 1, true);
  else
    ScrollIntoView(first - amount, true);
  return first_visible_;
}

bool StoryboardCtrl::SetScrollFraction(double fraction, bool) {
  StopScrollAnimation();
  scroll_ = static_cast<int>(max_scroll_ * fraction);
  UpdateScrollRange();
  PostScrolled();
  Redraw();
  return true;
}

bool StoryboardCtrl::BeginGrabScroll(HWND window, UINT, WPARAM, LPARAM) {
  grabbing_ = true;
  while (IsScrollAnimating()) {
    if (!StopScrollAnimation()) break;
    Sleep(100);
  }
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  // Both points start equal, so a release without a move gives a fling of 0.
  grab_current_ = grab_previous_ = cursor;
  SetCursor(LoadCursorA(nullptr, IDC_SIZEALL));
  if (window != nullptr) SetCapture(window);
  return true;
}

bool StoryboardCtrl::GrabScrollMove(HWND, UINT, WPARAM, LPARAM) {
  grab_previous_ = grab_current_;
  GetCursorPos(&grab_current_);
  SetCursor(LoadCursorA(nullptr, IDC_SIZEALL));
  scroll_ += grab_previous_.x - grab_current_.x;
  UpdateScrollRange();
  Redraw();
  PostScrolled();
  return true;
}

int FlingDistance(int last_move) {
  // Moves under 10 pixels pass unchanged; longer ones grow faster and keep their sign: 12 gives 2
  // * 12 = 24, -23 gives 4 * -23 = -92.
  if (last_move / 10 == 0) return last_move;
  return (std::abs(last_move) / 5) * last_move;
}

bool StoryboardCtrl::EndGrabScroll(HWND, UINT, WPARAM, LPARAM) {
  grabbing_ = false;
  ReleaseCapture();
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  // Only the step between the last two recorded positions counts, not the whole drag.
  scroll_distance_ = FlingDistance(grab_previous_.x - grab_current_.x);
  SetScrollParameters(0.5, 0.1, 1e100);
  AnimateScroll(true);
  PostScrolled();
  return true;
}

}  // namespace tellarion::app
