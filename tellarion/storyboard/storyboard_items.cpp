// The strip's items: the background frames, inserting (with the gap the later items slide
// into), replacing, removing, emptying, rebuilding from the show and the show tile's content.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "pixvert/manager.h"
#include "storyboard/storyboard_ctrl.h"
#include "storyboard/storyboard_pictures.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/thread.h"
#include "win/wait.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"

namespace tellarion::app {

// Keeps a strip's list of items in step with the raster buffers and display sprites that draw
// them. An item owns a plain picture, a shaded copy that its sprite shows, and a second sprite for
// its sound cell. The insert calls all end in InsertItem, and removal hands the sprites to
// DestroyItemResources, so buffers and sprites are made and dropped in few places. Rebuild empties
// the strip and appends one item per show object, while SetShowTile leaves the tile holding a
// single item. Inserting and removing stop the scroll and slot animations before the list changes,
// and sprite work takes the host's recursive display lock.
StoryboardCtrl::~StoryboardCtrl() {
  StopScrollAnimation();
  // Both animations are stopped and waited for before the first buffer is freed, so that neither
  // still works on items whose buffers and sprites are going away.
  WaitForScroll();
  StopSlotAnimation();
  WaitForSlots();
  IZXR* raster = host_->raster();
  IWMX* display = host_->display();
  for (StoryboardItem& item : items_) {
    if (raster != nullptr) {
      if (item.normal.bits != nullptr) raster->FreeBuffer(item.normal.bits);
      if (item.shown.bits != nullptr) raster->FreeBuffer(item.shown.bits);
    }
    if (display != nullptr) {
      if (item.picture_sprite != nullptr) display->DeleteSprite(item.picture_sprite);
      if (item.audio_sprite != nullptr) display->DeleteSprite(item.audio_sprite);
    }
  }
  items_.clear();
  if (raster != nullptr)
    for (ContentIconRecord& cell : cells_)
      if (cell.bits != nullptr) raster->FreeBuffer(cell.bits);
}

bool StoryboardCtrl::Create() {
  LoadCellPictures();
  IWMX* display = host_->display();
  // A strip without a display is still usable: items and their buffers are kept, and only the
  // sprites are left out.
  if (display == nullptr) return true;
  std::lock_guard lock(host_->display_lock());
  const int layer = host_->Layer(show_tile_layout_ ? 3 : 6);
  const int w = layout_.picture_width, h = layout_.picture_height;
  // A cell picture that could not be loaded gives no frames.
  const BYTE* picture_frame = cells_[kImageEmptyUp].bits;
  const BYTE* audio_frame = cells_[kAudioEmptyUp].bits;
  // The loop makes one frame more than the visible slots on each side, so a strip scrolled part of
  // a slot still has frames at its edges. Frame p stands at slot p - 1: p = 0 lies one pitch left
  // of the strip, and p = 3 has the same x as item 2 in InsertItem.
  for (int p = 0; p <= visible_count_ + 1; ++p) {
    const int x = x_ + (p - 1) * layout_.pitch + layout_.gap;
    WmxSprite* picture = nullptr;
    WmxSprite* audio = nullptr;
    if (picture_frame != nullptr)
      display->CreateSprite(&picture, layer, x, y_ + layout_.row_gap, w, h, 1.0f, 1.0f, 1,
                            cells_[kImageEmptyUp].bits, layout_.row_bytes, 0);
    if (audio_frame != nullptr)
      display->CreateSprite(&audio, layer, x, y_ + h + 2 * layout_.row_gap, w, layout_.audio_height, 1.0f, 1.0f, 1,
                            cells_[kAudioEmptyUp].bits, layout_.row_bytes, 0);
    // Null sprites are stored too, which keeps the vector in pairs: the picture frame of position
    // p is at 2p and its audio frame at 2p + 1.
    background_sprites_.push_back(picture);
    background_sprites_.push_back(audio);
  }
  return true;
}

// Overwrites both picture records without freeing what they held, so a caller that reuses an item
// has to free its buffers first, as ReplaceItem does. Without a raster object the records keep
// their sizes but have no bits.
void StoryboardCtrl::MakeItemPictures(StoryboardItem& item, const ContentIconRecord* picture) {
  IZXR* raster = host_->raster();
  const int w = layout_.picture_width, h = layout_.picture_height;
  item.normal = ContentIconRecord{nullptr, 1, layout_.row_bytes, w, h};
  item.shown = item.normal;
  if (raster == nullptr) return;
  if (picture != nullptr) item.normal.bits = CopyOrResize24(raster, *picture, w, h, 0);
  // An item whose picture cannot be had shows a plain grey cell.
  if (item.normal.bits == nullptr && SUCCEEDED(raster->CreateBuffer24(nullptr, &item.normal.bits, layout_.row_bytes, w,
                                                                       h, nullptr, 0)) &&
      item.normal.bits != nullptr) {
    raster->Fill24(0x808080, item.normal.bits, w, h, layout_.row_bytes);
  }
  if (item.normal.bits == nullptr) return;
  // The shading goes into a separate copy, because UpdatePictureCell later starts again from the
  // unshaded picture.
  BYTE* shown = nullptr;
  if (SUCCEEDED(raster->CreateBuffer24(item.normal.bits, &shown, layout_.row_bytes, w, h, nullptr, 0)) &&
      shown != nullptr) {
    item.shown.bits = shown;
    ShadeSunken(shown, layout_.row_bytes, 0, 0, w, h);
  }
}

bool StoryboardCtrl::InsertItem(const ContentIconRecord* picture, const char* name, int index) {
  if (name == nullptr || index < 0) return false;
  const int count = count_;
  // An index past the end is pulled back to the end, so any large index appends.
  const int k = std::min(index, count);
  if (count + k >= max_items_) return false;
  StopScrollAnimation();
  StopSlotAnimation();
  auto position = items_.emplace(ItemIterator(k));
  StoryboardItem& item = *position;
  // At most 255 bytes of the name are kept, and strnlen reads no further than that.
  item.name.assign(name, strnlen(name, 255));
  ++count_;
  {
    // The lock covers only the making of the buffers and is released before the slide below
    // begins.
    std::lock_guard lock(host_->display_lock());
    MakeItemPictures(item, picture);
  }
  // The later items make room by standing one pitch right, unless a gap already stands open.
  if (gap_state_ == kGapClosed && k + 1 < count_) {
    int i = 0;
    for (StoryboardItem& later : items_) {
      if (i++ > k) later.target_offset = layout_.pitch;
    }
    // The slide runs only when the new slot is in or next to the visible part; elsewhere the items
    // simply take their new places below.
    if (k >= first_visible_ - 1 && k <= first_visible_ + visible_count_ + 1) {
      animation_first_ = k + 1;
      animation_end_ = count_.load();
      SlotAnimation();
    }
  }
  // From here an item's place follows from its index alone, so offsets left by the slide or by an
  // open gap are cleared and the gap counts as closed.
  for (StoryboardItem& any : items_) any.target_offset = any.current_offset = 0;
  gap_state_ = kGapClosed;
  NoteLastOffset();
  IWMX* display = host_->display();
  if (display != nullptr) {
    std::lock_guard lock(host_->display_lock());
    const int x = x_ + k * layout_.pitch + layout_.gap;
    const int item_layer = host_->Layer(show_tile_layout_ ? 4 : 7);
    if (item.shown.bits != nullptr)
      display->CreateSprite(&item.picture_sprite, item_layer, x, y_ + layout_.row_gap, layout_.picture_width,
                            layout_.picture_height, 1.0f, 1.0f, 1, item.shown.bits, layout_.row_bytes, 0);
    if (item.picture_sprite != nullptr) {
      display->SetSpriteFlags(item.picture_sprite, 1);
      display->InvalidateSprite(item.picture_sprite);
    }
    if (cells_[kAudioEmptyUp].bits != nullptr)
      display->CreateSprite(&item.audio_sprite, item_layer, x, y_ + layout_.picture_height + 2 * layout_.row_gap,
                            layout_.picture_width, layout_.audio_height, 1.0f, 1.0f, 1, cells_[kAudioEmptyUp].bits,
                            layout_.row_bytes, 0);
    if (item.audio_sprite != nullptr) {
      display->SetSpriteFlags(item.audio_sprite, 1);
      // Needs the audio sprite to exist already. It takes the display lock again, which works
      // because the mutex is recursive, and swaps the empty cell for the one that fits the
      // object's sound.
      UpdateAudioCell(k);
      display->InvalidateSprite(item.audio_sprite);
    }
    // Every later item's sprites stand in their own slots now, whether they slid there or not.
    int i = 0;
    for (StoryboardItem& later : items_) {
      if (i != k) {
        const int slot_x = x_ + i * layout_.pitch + layout_.gap;
        for (WmxSprite* sprite : {later.picture_sprite, later.audio_sprite}) {
          if (sprite == nullptr) continue;
          // Only the horizontal place is changed and the sprite's own top is kept, so the same
          // loop serves both rows. Sprites already in place are not invalidated.
          WmxSpriteInfoEx info{};
          if (SUCCEEDED(display->GetSpriteInfoEx(sprite, &info)) && info.left != slot_x) {
            display->SetSpritePosition(sprite, slot_x, info.top);
            display->InvalidateSprite(sprite);
          }
        }
      }
      ++i;
    }
  }
  UpdateScrollRange();
  PostScrolled();
  if (InRedrawRange(index)) Redraw();
  return true;
}

// A negative index from the hit test is refused by InsertItem.
bool StoryboardCtrl::InsertItemAtPoint(const ContentIconRecord* picture, const char* name, const POINT* point) {
  return InsertItem(picture, name, IndexAtPoint(point, true, true));
}

bool StoryboardCtrl::AppendItem(const ContentIconRecord* picture, const char* name) {
  return InsertItem(picture, name, count_);
}

// Keeps the item's slot and sprites and changes only its name and pictures. The lock is held from
// freeing the old buffers until the sprite has its new source.
bool StoryboardCtrl::ReplaceItem(const ContentIconRecord* picture, const char* name, int index) {
  StoryboardItem* item = Item(index);
  if (item == nullptr || name == nullptr || count_ + index >= max_items_) return false;
  item->name.assign(name, strnlen(name, 255));
  IZXR* raster = host_->raster();
  IWMX* display = host_->display();
  std::lock_guard lock(host_->display_lock());
  if (raster != nullptr) {
    if (item->normal.bits != nullptr) raster->FreeBuffer(item->normal.bits);
    if (item->shown.bits != nullptr) raster->FreeBuffer(item->shown.bits);
  }
  MakeItemPictures(*item, picture);
  if (display != nullptr && item->picture_sprite != nullptr) {
    if (item->shown.bits != nullptr) display->SetSpriteSource(item->picture_sprite, &item->shown);
    display->InvalidateSprite(item->picture_sprite);
  }
  return true;
}

bool StoryboardCtrl::ReplaceItemAtPoint(const ContentIconRecord* picture, const char* name, const POINT* point) {
  return ReplaceItem(picture, name, IndexAtPoint(point, true, true));
}

// Without a display this returns at once and frees nothing, and buffers are freed here only
// together with a picture sprite. Callers therefore free what remains themselves; the pointers are
// nulled here so that their second pass does not free a buffer twice.
void StoryboardCtrl::DestroyItemResources(StoryboardItem& item, bool under_lock) {
  IZXR* raster = host_->raster();
  IWMX* display = host_->display();
  if (display == nullptr) return;
  std::unique_lock lock(host_->display_lock(), std::defer_lock);
  if (under_lock) lock.lock();
  if (item.picture_sprite != nullptr) {
    if (raster != nullptr) {
      if (item.normal.bits != nullptr) raster->FreeBuffer(item.normal.bits);
      if (item.shown.bits != nullptr) raster->FreeBuffer(item.shown.bits);
    }
    item.normal.bits = item.shown.bits = nullptr;
    display->DeleteSprite(item.picture_sprite);
    item.picture_sprite = nullptr;
  }
  if (item.audio_sprite != nullptr) {
    display->DeleteSprite(item.audio_sprite);
    item.audio_sprite = nullptr;
  }
}

bool StoryboardCtrl::RemoveItem(int index, bool animate_close, bool notify) {
  StopSlotAnimation();
  auto position = ItemIterator(index);
  if (position == items_.end()) return false;
  StopScrollAnimation();
  // The resources go first, while the item itself stays in the list until the gap has been closed.
  DestroyItemResources(*position, true);
  // Buffers made without a display are still the control's.
  if (IZXR* raster = host_->raster(); raster != nullptr) {
    if (position->normal.bits != nullptr) raster->FreeBuffer(position->normal.bits);
    if (position->shown.bits != nullptr) raster->FreeBuffer(position->shown.bits);
    position->normal.bits = position->shown.bits = nullptr;
  }
  gap_state_ = kGapWhole;
  // The removed item's place is treated as a fully open gap. Removing item 2 of five gives items 3
  // and 4 an offset of one pitch and sets gap_index_ to 3. With animate_close their target is 0
  // and CloseGap brings them back; without it the offsets and the whole gap stay, and the next
  // InsertItem skips its slide.
  for (auto later = std::next(position); later != items_.end(); ++later) {
    later->current_offset = layout_.pitch;
    later->target_offset = animate_close ? 0 : layout_.pitch;
  }
  gap_index_ = index + 1;
  if (animate_close) {
    animation_kind_ = kFollowNone;
    CloseGap(false);
  }
  items_.erase(position);
  --count_;
  NoteLastOffset();
  // With notify false the scroll range, the scroll message and the redraw are left to the caller.
  if (notify) {
    UpdateScrollRange();
    PostScrolled();
    Redraw();
  }
  return true;
}

bool StoryboardCtrl::RemoveAllItems() {
  StopScrollAnimation();
  StopSlotAnimation();
  for (StoryboardItem& item : items_) {
    DestroyItemResources(item, true);
    if (IZXR* raster = host_->raster(); raster != nullptr) {
      if (item.normal.bits != nullptr) raster->FreeBuffer(item.normal.bits);
      if (item.shown.bits != nullptr) raster->FreeBuffer(item.shown.bits);
    }
  }
  items_.clear();
  count_ = 0;
  NoteLastOffset();
  UpdateScrollRange();
  Redraw();
  if (IWMX* display = host_->display(); display != nullptr) {
    // The emptied strip is composed and presented right away, before the selection, scroll and
    // drag state go back to their starting values.
    std::lock_guard lock(host_->display_lock());
    display->Compose();
    display->Present();
  }
  has_selection_ = false;
  audio_cell_selected_ = false;
  scroll_ = 0;
  selected_index_ = 0;
  drag_index_ = previous_drag_index_ = 0;
  first_visible_ = 0;
  ResetGap();
  return true;
}

bool StoryboardCtrl::Rebuild() {
  RemoveAllItems();
  UpdateScrollRange();
  PostScrolled();
  if (show_ != nullptr) {
    const int objects = show_->GetObjectCount();
    // Items are appended in show order, and a null object still gets an item with an empty name.
    // That keeps item i matched to object i, which UpdateAudioCell relies on when it looks up the
    // sound by index.
    for (int i = 0; i < objects; ++i) {
      ShowObject* object = show_->GetObject(i);
      std::string name = object != nullptr ? object->main_file().substr(0, kMaxFileText) : std::string();
      // The stride is 96 pixels of 3 bytes, 288. If the host supplies no bits, the item gets the
      // grey cell.
      ContentIconRecord icon{nullptr, 1, 288, 96, 72};
      const int kind = object != nullptr ? object->type : kContentNoFile;
      host_->GetContentIcon(name.c_str(), kind, &icon);
      AppendItem(&icon, name.c_str());
      // InsertItem made its own copies, so the icon's buffer still belongs to this loop and is
      // freed here.
      if (icon.bits != nullptr) {
        std::lock_guard lock(host_->display_lock());
        if (IZXR* raster = host_->raster(); raster != nullptr) raster->FreeBuffer(icon.bits);
      }
    }
  }
  for (StoryboardCtrl* strip : {host_->show_tile(), host_->storyboard()})
    if (strip != nullptr) strip->Redraw();
  ScrollBack(-1);
  return true;
}

bool StoryboardCtrl::SetShowTile(const ContentIconRecord* picture, const char* name) {
  // The work is done on the host's show tile, whichever strip was called; this strip stands in
  // only when the host has none.
  StoryboardCtrl* tile = host_->show_tile();
  if (tile == nullptr) tile = this;
  tile->RemoveAllItems();
  ContentIconRecord fallback{};
  IZXR* raster = host_->raster();
  if (picture == nullptr) {
    IPixvertManager* manager = nullptr;
    if (SUCCEEDED(CreateFormatManager(&manager)) && manager != nullptr && raster != nullptr) {
      BYTE* bits = nullptr;
      if (SUCCEEDED(LoadPicture24(manager, raster, host_->program_folder() + "config\\ShowIcon.tga", 64, 48, &bits)))
        fallback = ContentIconRecord{bits, 1, 192, 64, 48};
    }
    if (manager != nullptr) manager->Release();
    // Set even when the icon could not be loaded: the record then has no bits, and
    // MakeItemPictures falls back to grey.
    picture = &fallback;
  }
  // A null name becomes an empty one because InsertItem refuses null.
  tile->InsertItem(picture, name == nullptr ? "" : name, 0);
  // Bits are present only if the load above ran, which required a raster object, so raster is not
  // null here.
  if (fallback.bits != nullptr) raster->FreeBuffer(fallback.bits);
  tile->Redraw();
  return true;
}

}  // namespace tellarion::app
