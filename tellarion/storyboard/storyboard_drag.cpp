// Dragging over the strip and dropping on it: the band in which the strip follows a drag, its
// edge auto-scroll, the gap or half gap under the cursor, and the drop that inserts, replaces,
// loads a show or attaches a sound. An item moved along the strip only ever opens whole gaps and
// goes in between items: it never takes another item's place.
#include <algorithm>
#include <cctype>
#include <string>

#include "storyboard/storyboard_ctrl.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/user.h"

namespace tellarion::app {

namespace {

// Compares without regard to case, and differing lengths count as different. A null b is read as
// empty. std::tolower is undefined for negative char values, hence the cast.
bool SameFile(const std::string& a, const char* b) {
  const std::string other = b == nullptr ? std::string() : std::string(b);
  auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  return std::equal(a.begin(), a.end(), other.begin(), other.end(),
                    [&lower](char x, char y) { return lower(x) == lower(y); });
}

// Gives 0 without a main window. DragMove's band is then empty, so it treats the drag as outside
// the strip.
int MainWindowWidth(StoryboardHost& host) {
  RECT client{0, 0, 0, 0};
  if (HWND window = host.main_window(); window != nullptr) GetClientRect(window, &client);
  return client.right - client.left;
}

bool Contains(const RECT& rect, int x, int y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

}  // namespace

// Sorts the client point into four zones: outside the band, left of the strip, over it and right
// of it. Over the strip DragOver takes over; the other zones deselect and close the gap.
bool StoryboardCtrl::DragMove(const char* name, int kind, int x, int y) {
  if (kind == kContentNoFile) kind = ClassifyContentFile(name);
  if (max_items_ < 2) {
    drop_feedback_ = false;
    insert_only_ = false;
  } else {
    drop_feedback_ = !(kind == kContentRecordedSound || kind == kContentSound);
    insert_only_ = kind == kContentShow || host_->DragFromStoryboard();
  }
  replace_mode_ = false;
  animation_kind_ = kFollowHalf;
  const int main_width = MainWindowWidth(*host_);
  // The band reaches half a strip height below the strip: with y_ 5 and height_ 98 it ends at 5 +
  // 147 = 152. DropItem uses the same limit for drops on the strip.
  const RECT band{0, 0, main_width, y_ + (3 * height_) / 2};
  if (!Contains(band, x, y)) {
    StopSlotAnimation();
    StopScrollAnimation();
    Deselect();
    CloseGap(true);
  } else if (x < x_) {
    StopSlotAnimation();
    Deselect();
    animation_kind_ = kFollowFull;
    CloseGap(false);
    // The second argument grows in the outer half of the margin: with x_ 48, x = 30 is 18 away and
    // gives 1.0, x = 10 is 38 away and gives 1.1.
    StartAutoScroll(-0.1, x_ - x < x_ / 2 ? 1.0 : 1.1, true);
  } else if (x <= x_ + width_) {
    StopScrollAnimation();
    POINT screen{x, y};
    if (HWND window = host_->main_window(); window != nullptr) ClientToScreen(window, &screen);
    DragOver(&screen, true, true);
  } else {
    StopSlotAnimation();
    Deselect();
    animation_kind_ = kFollowNone;
    CloseGap(true);
    StartAutoScroll(0.1, x - x_ - width_ < (main_width - x_ - width_) / 2 ? 1.0 : 1.1, true);
  }
  return true;
}

// Returns 1 for taking an item's place, 2 for going in between items and 3 while a gap is moving
// and positions are not settled. A null point is read as x = 0.
int StoryboardCtrl::HitTestDrop(const POINT* client_point) {
  if (gap_opening_ || gap_closing_) return 3;
  const int pitch = layout_.pitch;
  const int c = (client_point == nullptr ? 0 : client_point->x) + scroll_ - x_;
  // The first half slot, and everything more than half a slot past the last item, mean insertion:
  // at pitch 102 with 4 items, c up to 51 and c above 459.
  if (c <= pitch / 2 || c > count_ * pitch + pitch / 2) return 2;
  if (c <= pitch) return 1;
  const int r = c % pitch;
  const bool middle = pitch / 4 <= r && r <= 3 * pitch / 4;
  // With no gap the middle of a slot replaces and its edges insert: at pitch 102, c = 130 leaves
  // 28, within 25 to 76, and gives 1, while c = 210 leaves 6 and gives 2. An open gap shifts items
  // against the slots, so the answers swap.
  if (!IsGapOpen()) return middle ? 1 : 2;
  return (r < pitch / 4 || r > 3 * pitch / 4) ? 1 : 2;
}

// Closes the gap at once, without animation. The slot animation stops first because it works on
// the same offsets.
void StoryboardCtrl::ResetGap() {
  StopSlotAnimation();
  gap_state_ = kGapClosed;
  for (StoryboardItem& item : items_) {
    // The sprites go back to their own slots with the offsets.
    MoveItemSprites(item, -item.current_offset);
    item.target_offset = item.current_offset = 0;
  }
  // UpdateScrollRange takes the last item's shift from this cached value, so it must follow the
  // reset.
  NoteLastOffset();
}

// Finds the index and mode for the pointer, then retargets the offsets so that the gap follows.
// With move_gap false, the offsets and the selection stay untouched unless the point is null.
bool StoryboardCtrl::DragOver(const POINT* screen_point, bool move_gap, bool on_thread) {
  if (!drop_feedback_) return true;
  if (screen_point == nullptr) {
    Deselect();
    if (move_gap) CloseGap(on_thread);
    return true;
  }
  // A gap still opening or closing on its thread is let arrive first: what the pointer is over
  // is decided by where the items will stand (the mouse may have moved on before they got there).
  if (move_gap && (gap_opening_ || gap_closing_)) StopSlotAnimation();
  const POINT client = ToClient(*screen_point);
  const int pitch = layout_.pitch;
  const int c = client.x + scroll_ - x_;
  const int count = count_;
  previous_drag_index_ = drag_index_;
  int index = drag_index_;
  int r = 2;
  if (insert_only_) {
    // Offsets are ignored, so the index follows the fixed slots and does not jump when the gap
    // itself shifts items. r stays 2, meaning insertion.
    index = IndexAtPoint(screen_point, false, true);
    replace_mode_ = false;
  } else {
    r = HitTestDrop(&client);
    if (r == 1) {
      index = IndexAtPoint(screen_point, true, true);
      // The first quarter of a slot counts for the item before it, unless a half gap is open or
      // slots are moving: c = 210 at pitch 102 leaves 6, so index 2 becomes 1.
      if (!(gap_state_ == kGapHalf || IsSlotAnimating()) && c % pitch <= pitch / 4 && index > 0) --index;
      replace_mode_ = true;
    } else if (r == 2) {
      index = IndexAtPoint(screen_point, true, true);
      // The last quarter of a slot means behind that item: c = 185 at pitch 102 leaves 83, above
      // 76, so index 1 becomes 2. The last item is not stepped past.
      if (gap_state_ != kGapWhole && c % pitch > 3 * pitch / 4 && index < count - 1) ++index;
      replace_mode_ = false;
    } else {
      replace_mode_ = false;
    }
  }
  drag_index_ = index;
  if (!move_gap) return true;
  const int fresh = index, old = previous_drag_index_;
  // New targets stop the motion towards the old ones (its thread walks them) before they are set.
  bool stopped = false;
  auto set_target = [&](int at, int target) {
    if (!stopped) {
      StopSlotAnimation();
      stopped = true;
    }
    if (StoryboardItem* item = Item(at); item != nullptr) item->target_offset = target;
  };
  auto animate_whole = [&] {
    animation_first_ = 0;
    animation_end_ = count_.load();
    AnimateSlots(on_thread);
  };
  if (!IsGapOpen() && !gap_opening_) {
    OpenGapFrom(fresh, true, on_thread, replace_mode_);
  } else if (fresh > old) {
    if (fresh == 0 && count > 1) {
      ResetGap();
      OpenGapFrom(fresh, true, on_thread, replace_mode_);
      ScrollIntoView(fresh, false);
    } else {
      // Moving right, the passed items return to their slots and the gap opens at fresh. From 1 to
      // 3 at pitch 102, items 1 and 2 get 0 and item 3 gets 102, or 51 when replacing.
      for (int i = old; i < fresh; ++i) set_target(i, 0);
      set_target(fresh, replace_mode_ ? pitch / 2 : pitch);
      gap_index_ = fresh;
      animate_whole();
    }
  } else if (fresh < old) {
    if (old == count && count > 1) {
      ResetGap();
      OpenGapFrom(fresh, true, on_thread, replace_mode_);
      ScrollIntoView(fresh, false);
    } else {
      // Moving left, items from fresh through old shift by a whole slot; old is included because
      // it may stand at half a slot. From 3 to 1 at pitch 102, items 1 to 3 get 102. The half
      // shift for a replacement overwrites the first of these, so it has to come second.
      for (int i = fresh; i <= old; ++i) set_target(i, pitch);
      if (replace_mode_) set_target(fresh, pitch / 2);
      gap_index_ = fresh;
      animate_whole();
    }
  } else {
    bool moved = false;
    if (gap_state_ == kGapHalf && r == 2) {
      // The pointer went from replacing to inserting at the same item, and the end of its slot
      // decides the side. For item 2 at pitch 102 that is 306: c = 250 gives the target 102, c =
      // 340 gives 0.
      set_target(fresh, c >= (fresh + 1) * pitch ? 0 : pitch);
      moved = true;
    } else if (gap_state_ == kGapWhole && r == 1) {
      set_target(fresh, pitch / 2);
      moved = true;
    }
    if (moved) animate_whole();
    if (IsGapOpen() && ((fresh == first_visible_ && fresh > 0) || fresh == first_visible_ + visible_count_))
      ScrollIntoView(fresh, false);
  }
  if (replace_mode_) {
    if (drag_index_ != previous_drag_index_ || !has_selection_) Select(fresh, true, false, true);
  } else if (r == 2) {
    Deselect();
  }
  return true;
}

// Selects the cell with the problem and opens its property panel. The show's own sound is looked
// at first; if it is present or unset, the problem is sought among the items.
void StoryboardCtrl::MissingContentCheck() {
  if (show_ == nullptr || show_->CheckAllFiles()) return;
  host_->ReportError(static_cast<HRESULT>(0xE8110001u), "StoryboardCtrl::DropItem", "stbrdctl", __LINE__);
  ShowObject* whole = show_->GetShowObject();
  const int sound_status = whole != nullptr ? whole->sound_file_status : kStatusNoFile;
  if (sound_status == kStatusPresent || sound_status == kStatusNoFile) {
    const int index = show_->FindFirstProblemItem();
    const ShowObject* object = show_->GetObject(index);
    const bool audio_cell = object != nullptr && object->file_status == kStatusPresent;
    if (StoryboardCtrl* board = host_->storyboard(); board != nullptr) board->Select(index, true, audio_cell, false);
    host_->OpenPropertyPanel(index, audio_cell, false);
  } else {
    if (StoryboardCtrl* tile = host_->show_tile(); tile != nullptr) tile->Select(0, false, true, false);
    host_->OpenPropertyPanel(0, true, true);
  }
}

bool StoryboardCtrl::LoadShowIntoProgram(const ContentIconRecord* picture, const char* name) {
  host_->SetWaitCursor();
  host_->SetShowPath(name);
  StoryboardCtrl* tile = host_->show_tile();
  if (tile != nullptr) tile->SetShowTile(picture, name);
  // ReadShowFile takes no path, so the name must be set before it.
  show_->SetShowFileName(name);
  show_->ReadShowFile();
  if (StoryboardCtrl* board = host_->storyboard(); board != nullptr) board->Rebuild();
  if (tile != nullptr) tile->UpdateAudioCell(0);
  return true;
}

bool StoryboardCtrl::DropShowOnStoryboard(const char* name, const POINT& point) {
  host_->SetWaitCursor();
  if (gap_state_ != kGapWhole) {
    // The dropped show's objects go in first; the item under the cursor (now after them) goes
    // only when they could be read, so an unreadable show loses nothing.
    const int index = IndexAtPoint(&point, true, true);
    const int before = show_->GetObjectCount();
    if (show_->InsertShowFile(name, index)) {
      // The growth in count tells where the old item went: a 3-object show inserted at 2 among 5
      // objects gives 8, so the old item is now at 5. Past the end there is no object to delete.
      const int added = show_->GetObjectCount() - before;
      if (show_->GetObject(index + added) != nullptr) show_->DeleteObject(index + added);
    }
  } else {
    show_->InsertShowFile(name, gap_index_);
  }
  return Rebuild();
}

bool StoryboardCtrl::DropItem(const ContentIconRecord* picture, const char* name, int kind, int x, int y) {
  if (kind == kContentNoFile) kind = ClassifyContentFile(name);
  POINT point{x, y};
  if (HWND window = host_->main_window(); window != nullptr) ClientToScreen(window, &point);
  // A gap still moving ends where it was heading: the drop goes by the gap it would show.
  StopSlotAnimation();
  if (IsGapOpen()) gap_index_ = std::min(gap_index_, int(count_));
  const bool sound = kind == kContentRecordedSound || kind == kContentSound;
  const char* text = name == nullptr ? "" : name;

  if (host_->DragFromStoryboard()) {
    StopScrollAnimation();
    if (IsGapOpen() || replace_mode_) {
      // PasteAtPoint finds its index from the strip's items and offsets, so it runs before the
      // strip gains the new item.
      PasteAtPoint(&point);
      InsertItemAtPoint(picture, text, &point);
    } else if (cut_index_ >= 0) {
      // With no gap to receive it, a cut item returns to the slot it came from. Resetting
      // cut_index_ keeps a later drop from restoring it again.
      const int cut = cut_index_;
      ScrollIntoView(cut, false);
      OpenGapFrom(cut, true, true, false);
      Paste(cut);
      InsertItem(picture, text, cut);
      ScrollIntoView(cut, false);
      cut_index_ = -1;
    }
    return true;
  }

  auto sound_to_show = [&] {
    host_->CloseFloatingPanels();
    if (show_ != nullptr && show_->GetShowObject() != nullptr) {
      ShowObject* whole = show_->GetShowObject();
      host_->MarkShowModified();
      whole->SetStringProperty(property::kSoundFilename, text);
      whole->CheckSoundFileStatus();
    }
    if (StoryboardCtrl* tile = host_->show_tile(); tile != nullptr) tile->UpdateAudioCell(0);
  };

  if (Contains(host_->ShowArea(), x, y)) {
    if (kind == kContentShow) {
      host_->CloseFloatingPanels();
      if (show_ != nullptr) {
        LoadShowIntoProgram(picture, text);
        host_->InitializePackagePanel();
        MissingContentCheck();
      }
    } else if (sound) {
      sound_to_show();
    }
    return true;
  }

  if (y > y_ + (3 * height_) / 2) return true;
  const bool on_tile = max_items_ < 2;
  if (kind == kContentShow) {
    host_->CloseFloatingPanels();
    if (!on_tile) {
      if (show_ != nullptr) DropShowOnStoryboard(text, point);
      return true;
    }
    RemoveAllItems();
    InsertItem(picture, text, 0);
    if (show_ != nullptr) {
      host_->SetWaitCursor();
      host_->SetShowPath(text);
      show_->SetShowFileName(text);
      show_->ReadShowFile();
      SetShowTile(picture, text);
      Redraw();
      if (StoryboardCtrl* board = host_->storyboard(); board != nullptr) board->Rebuild();
      UpdateAudioCell(0);
      MissingContentCheck();
    }
    return true;
  }
  if (kind >= kContentPicture && kind <= kContentNth) {
    host_->CloseFloatingPanels();
    if (on_tile) return true;
    const bool held = clipboard_ != nullptr;
    // When the dropped file is the clipboard's own, the clipboard's object is placed instead of a
    // new one made from the path.
    const bool same = held && SameFile(clipboard_->main_file(), text);
    const int count = count_;
    const bool whole_gap = gap_state_ == kGapWhole;
    if (!whole_gap && IndexAtPoint(&point, true, true) >= count) {
      same ? Paste(count) : InsertFile(text, count);
      if (held) ClearClipboard();
      InsertItem(picture, text, count);
    } else if (!whole_gap && (replace_mode_ || gap_state_ == kGapHalf)) {
      same ? ReplaceWithClipboardAtPoint(&point) : SetFileAtPoint(text, &point);
      if (held) ClearClipboard();
      ReplaceItemAtPoint(picture, text, &point);
      // Looked up while the gap is still open, because the offsets count in the index; closing
      // comes after.
      UpdateAudioCell(IndexAtPoint(&point, true, true));
      if (IsGapOpen()) CloseGap(false);
    } else {
      // Into the gap; over an item that no gap marked (the drag never showed where it would go),
      // before that item: a picture dropped on the strip is never lost.
      same ? PasteAtPoint(&point) : InsertFileAtPoint(text, &point);
      if (held) ClearClipboard();
      InsertItemAtPoint(picture, text, &point);
    }
    return true;
  }
  if (sound) {
    if (on_tile) {
      sound_to_show();
    } else if (count_ > 0 && show_ != nullptr) {
      // A point behind the last item gives count, so it is clamped: with 4 items, 4 becomes 3. The
      // test for count_ > 0 rules out -1.
      const int index = std::min(IndexAtPoint(&point, true, true), count_ - 1);
      show_->SetObjectStringProperty(index, property::kSoundFilename, text);
      if (ShowObject* object = show_->GetObject(index); object != nullptr) object->CheckSoundFileStatus();
      UpdateAudioCell(index);
    }
  }
  return true;
}

}  // namespace tellarion::app
