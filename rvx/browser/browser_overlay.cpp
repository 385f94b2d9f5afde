// The context menu and the rename box: pictures drawn on the display's overlay layer, each over
// a shadow, with the menu's hover and the box's caret.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "browser/browser_object.h"
#include "listing/bin_item.h"
#include "norv/utf8_text.h"
#include "win/user.h"

namespace rvx {

namespace {

constexpr LONG kMenuWidth = 120;
constexpr LONG kTextEntryHeight = 15;
constexpr LONG kSeparatorHeight = 4;
// Entries count from 1 to 5, separator included, which leaves 0 free to mean that nothing is
// hovered. ActOnMenuEntry uses the same numbers, so a new entry has to be added there and in the
// texts of DrawMenu too.
constexpr int kEntryCount = 5;
constexpr int kSeparatorEntry = 4;
constexpr LONG kShadowOffset = 6;
constexpr DWORD kShadowStrength = 160;
constexpr DWORD kBody = 0x4F4F4F;
constexpr DWORD kBevelLight = 0xA0A0A0;
constexpr DWORD kBevelDark = 0x202020;
constexpr LONG kRenameWidth = 304;
constexpr LONG kRenameHeight = 30;
// Counted in bytes of UTF-8, not in characters.
constexpr std::size_t kRenameLimit = 127;
constexpr int kBlinkTicks = 10;

// For the plain colour and blend formats the sprite call takes a value where it otherwise takes a
// picture pointer. The result is never an address to read from.
BYTE* ValueBits(DWORD value) { return reinterpret_cast<BYTE*>(static_cast<std::uintptr_t>(value)); }

LONG EntryHeight(int entry) { return entry == kSeparatorEntry ? kSeparatorHeight : kTextEntryHeight; }

LONG MenuHeight() {
  // Two pixels of border above and two below, then four text entries of 15 and one separator of 4:
  // 4 + 60 + 4 = 68.
  LONG height = 4;
  for (int entry = 1; entry <= kEntryCount; ++entry) height += EntryHeight(entry);
  return height;
}

// The picture of a box: body, bevel light at the left and top, dark at the right and bottom two
// pixels in from the far edges.
ZxrSurface DrawBox(IZXR& raster, std::vector<BYTE>& bits, LONG width, LONG height) {
  // Rows are packed without padding, so the stride is width * 3: a menu 120 wide and 68 high needs
  // 360 * 68 = 24480 bytes. The returned surface points into bits, so it is valid only as long as
  // that vector keeps its storage.
  bits.assign(std::size_t(width) * height * 3, 0);
  const ZxrSurface picture{bits.data(), ZXR_FORMAT_RGB24, width * 3, width, height};
  raster.Fill24(kBody, bits.data(), width, height, width * 3);
  raster.DrawLine24(bits.data(), width * 3, 0, 0, width - 1, 0, kBevelLight);
  raster.DrawLine24(bits.data(), width * 3, 0, 0, 0, height - 1, kBevelLight);
  raster.DrawLine24(bits.data(), width * 3, width - 2, 0, width - 2, height - 2, kBevelDark);
  raster.DrawLine24(bits.data(), width * 3, 0, height - 2, width - 2, height - 2, kBevelDark);
  return picture;
}

}  // namespace

void BinBrowserObject::OpenMenu(LONG x, LONG y) {
  RefreshLayout();
  const LONG height = MenuHeight();
  // The menu flips to the left of the pointer at the right edge, but slides up at the bottom edge.
  // In a view of 640 by 480, a click at 600, 470 opens it at 480, 412.
  if (x + kMenuWidth > layout_.viewRight) x -= kMenuWidth;
  if (y + height > layout_.viewBottom) y = layout_.viewBottom - height;
  LONG originX = 0, originY = 0;
  // Sprites are placed relative to their layer, so the layer origin is subtracted here. MenuEvent
  // subtracts it again from the pointer position to reach the same coordinates.
  display_->GetLayerOrigin(overlay_, &originX, &originY);
  menu_.x = x - originX;
  menu_.y = y - originY;
  menu_.width = kMenuWidth;
  menu_.height = height;
  // Reset before the first drawing, or the entry chosen last time would appear hovered in the new
  // menu.
  chosen_ = 0;
  display_->CreateSprite(&menu_.shadow, overlay_, menu_.x + kShadowOffset, menu_.y + kShadowOffset, kMenuWidth, height,
                         1.0f, 1.0f, WMX_FORMAT_BLEND_COLOUR, ValueBits(kShadowStrength), 0, 0);
  DrawMenu();
  menuState_ = 1;
  display_->Compose();
  display_->Present();
}

void BinBrowserObject::DrawMenu() {
  const ZxrSurface picture = DrawBox(*raster_, menu_.bits, menu_.width, menu_.height);
  const char* texts[kEntryCount] = {menuCaption_, "Rename", "Delete", "", "New Folder"};
  LONG top = 2;
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    if (entry == kSeparatorEntry) {
      raster_->DrawLine24(menu_.bits.data(), picture.stride, 2, top + 1, 2 + 113, top + 1, 0x303030);
      raster_->DrawLine24(menu_.bits.data(), picture.stride, 2, top + 2, 2 + 113, top + 2, 0x909090);
    } else {
      // Both fonts have the same face, size and weight, so hovering changes the colour without
      // moving the text.
      ZxrFont* font = entry == chosen_ ? hoverFont_ : menuFont_;
      raster_->DrawText24(font, texts[entry - 1], &picture, 6, top);
    }
    top += EntryHeight(entry);
  }
  // The first drawing after OpenMenu creates the sprite and later ones only hand over the new
  // bits. This works because CloseMenu sets the pointer back to null; the position is given only
  // at creation.
  if (menu_.body == nullptr) {
    display_->CreateSprite(&menu_.body, overlay_, menu_.x, menu_.y, menu_.width, menu_.height, 1.0f, 1.0f,
                           ZXR_FORMAT_RGB24, menu_.bits.data(), picture.stride, 0);
  } else {
    display_->SetSpriteBits(menu_.body, ZXR_FORMAT_RGB24, menu_.bits.data(), picture.stride);
  }
  display_->InvalidateSprite(menu_.body);
}

bool BinBrowserObject::MenuEvent(LONG x, LONG y, DWORD flags) {
  LONG originX = 0, originY = 0;
  display_->GetLayerOrigin(overlay_, &originX, &originY);
  const LONG localX = x - originX - menu_.x;
  const LONG localY = y - originY - menu_.y;
  const bool inside = localX >= 0 && localX < menu_.width && localY >= 0 && localY < menu_.height;
  // Must come before the tests below: a tick has a flag set, so with the pointer outside it would
  // pass for a press and close the menu.
  if (flags & BIN_EVENT_TICK) return false;
  if (flags == 0) {
    int hovered = 0;
    if (inside) {
      LONG top = 2;
      for (int entry = 1; entry <= kEntryCount; ++entry) {
        // Tops run 2, 17, 32, 47 and 51, so a pointer 17 pixels down is on entry 2. The separator,
        // from 47 to 50, and the border leave hovered at 0.
        if (localY >= top && localY < top + EntryHeight(entry) && entry != kSeparatorEntry) hovered = entry;
        top += EntryHeight(entry);
      }
    }
    // Pointer moves come often, so the menu is redrawn only when the hovered entry changes.
    if (hovered != chosen_) {
      chosen_ = hovered;
      DrawMenu();
      display_->Compose();
      display_->Present();
    }
    return false;
  }
  // A press inside keeps the menu open and waits for the release. A press outside, or a release
  // anywhere, closes it. CloseMenu leaves chosen_ alone, so the last hovered entry can still be
  // read afterwards.
  if (!(flags & BIN_EVENT_UP) && inside) return false;
  CloseMenu();
  return true;
}

void BinBrowserObject::CloseMenu() {
  for (WmxSprite** sprite : {&menu_.shadow, &menu_.body}) {
    if (*sprite != nullptr) {
      // The sprite has to be invalidated while it still exists, so that the area it covered is
      // redrawn by the Compose below.
      display_->InvalidateSprite(*sprite);
      display_->DeleteSprite(*sprite);
    }
    *sprite = nullptr;
  }
  menuState_ = 0;
  display_->Compose();
  display_->Present();
}

// Entries 1 to 3 do nothing without a selected item. The separator and 0 end in the default case.
void BinBrowserObject::ActOnMenuEntry(int entry) {
  switch (entry) {
    case 1:
      if (selected_ != nullptr) Report(&IBinBrowserEvents::OnItemOpened, selected_);
      break;
    case 2:
      if (selected_ != nullptr) OpenRenameBox();
      break;
    case 3:
      if (selected_ != nullptr) DeleteItemLocked(*selected_);
      break;
    case 5:
      // The name is appended directly to the folder text, so a path there has to end with its
      // backslash already.
      CreateFolderLocked((CurrentFolderText() + "New Folder").c_str());
      break;
    default:
      break;
  }
}

// The caller must make sure that selected_ is not null, as it is read at once. Shell items and
// items without a tile get no box.
void BinBrowserObject::OpenRenameBox() {
  if (selected_->tile == nullptr || selected_->shellItem) return;
  RefreshLayout();
  BinTilePosition position{};
  view_->GetTilePosition(selected_->tile, &position);
  // The box lies over the tile, pushed inside the view.
  LONG x = position.x + layout_.scrollX, y = position.y + layout_.scrollY;
  // The lower bound is applied last, so a view narrower than the box puts it at 0 rather than at a
  // negative place. With a right edge of 640, a tile at 500 gets its box at 640 - 304 = 336.
  x = std::max<LONG>(0, std::min(x, layout_.viewRight - kRenameWidth));
  y = std::max<LONG>(0, std::min(y, layout_.viewBottom - kRenameHeight));
  LONG originX = 0, originY = 0;
  display_->GetLayerOrigin(overlay_, &originX, &originY);
  renameBox_.x = x - originX;
  renameBox_.y = y - originY;
  renameBox_.width = kRenameWidth;
  renameBox_.height = kRenameHeight;
  renameBox_.blink = kBlinkTicks;
  // A longer name is cut at a character boundary, never inside a UTF-8 sequence, so that typing
  // can go on from valid text.
  renameText_ = std::string(norv::platform::cut_to_whole_chars(selected_->name, kRenameLimit));
  renamed_ = selected_;
  renaming_ = true;
  // Capture sends mouse input to the window even from outside it, so a press there can reach the
  // box; CloseRenameBox gives it back.
  SetCapture(window_);
  display_->CreateSprite(&renameBox_.shadow, overlay_, renameBox_.x + kShadowOffset, renameBox_.y + kShadowOffset,
                         kRenameWidth, kRenameHeight, 1.0f, 1.0f, WMX_FORMAT_BLEND_COLOUR, ValueBits(kShadowStrength),
                         0, 0);
  DrawRenameBox();
}

void BinBrowserObject::DrawRenameBox() {
  const ZxrSurface picture = DrawBox(*raster_, renameBox_.bits, renameBox_.width, renameBox_.height);
  // The text field starts four rows down and four pixels in, at byte 4 * 912 + 12 = 3660, and
  // measures 294 by 21. That keeps it inside the bevel.
  raster_->Fill24(0x131313, renameBox_.bits.data() + 4 * picture.stride + 4 * 3, renameBox_.width - 10,
                  renameBox_.height - 9, picture.stride);
  raster_->DrawText24(menuFont_, renameText_.c_str(), &picture, 8, 6);
  if (renameBox_.body == nullptr) {
    display_->CreateSprite(&renameBox_.body, overlay_, renameBox_.x, renameBox_.y, renameBox_.width,
                           renameBox_.height, 1.0f, 1.0f, ZXR_FORMAT_RGB24, renameBox_.bits.data(), picture.stride, 0);
  } else {
    display_->SetSpriteBits(renameBox_.body, ZXR_FORMAT_RGB24, renameBox_.bits.data(), picture.stride);
  }
  LONG textWidth = 0;
  raster_->MeasureText(menuFont_, renameText_.c_str(), &textWidth);
  // The caret follows the text, which starts at 8, but stops at 304 - 6 = 298, so a long name
  // cannot push it out of the box.
  const LONG caretX = renameBox_.x + std::min(textWidth + 8, renameBox_.width - 6);
  if (renameBox_.caret == nullptr) {
    display_->CreateSprite(&renameBox_.caret, overlay_, caretX, renameBox_.y + 6, 2, 16, 1.0f, 1.0f,
                           WMX_FORMAT_COLOUR, ValueBits(0xFFFFFF), 0, 0);
  } else {
    // Invalidated before the move for the old place and again below for the new one; without the
    // first call the old caret would stay on screen.
    display_->InvalidateSprite(renameBox_.caret);
    display_->SetSpritePosition(renameBox_.caret, caretX, renameBox_.y + 6);
  }
  display_->InvalidateSprite(renameBox_.body);
  display_->InvalidateSprite(renameBox_.caret);
  display_->Compose();
  display_->Present();
}

bool BinBrowserObject::RenameEvent(LONG x, LONG y, DWORD flags) {
  if (flags & BIN_EVENT_TICK) {
    // The caret changes between shown and hidden on every tenth tick. Ticks in between cost no
    // drawing.
    if (--renameBox_.blink <= 0) {
      renameBox_.blink = kBlinkTicks;
      WmxSpriteInfo info{};
      display_->GetSpriteInfo(renameBox_.caret, &info);
      if (info.flags & WMX_SPRITE_HIDDEN) {
        display_->ClearSpriteFlags(renameBox_.caret, WMX_SPRITE_HIDDEN);
      } else {
        display_->SetSpriteFlags(renameBox_.caret, WMX_SPRITE_HIDDEN);
      }
      display_->InvalidateSprite(renameBox_.caret);
      display_->Compose();
      display_->Present();
    }
    return false;
  }
  // Moves and releases are ignored; only a new press outside the box dismisses it, and the name
  // typed so far is dropped.
  const bool press = (flags & (BIN_EVENT_LEFT | BIN_EVENT_RIGHT)) && !(flags & BIN_EVENT_UP);
  if (!press) return false;
  LONG originX = 0, originY = 0;
  display_->GetLayerOrigin(overlay_, &originX, &originY);
  const LONG localX = x - originX - renameBox_.x;
  const LONG localY = y - originY - renameBox_.y;
  if (localX >= 0 && localX < renameBox_.width && localY >= 0 && localY < renameBox_.height) return false;
  CloseRenameBox(false);
  return true;
}

HRESULT BinBrowserObject::RenameKey(LONG code) {
  switch (code) {
    case 8:
      renameText_.resize(norv::platform::previous_char_start(renameText_, renameText_.size()));
      DrawRenameBox();
      return S_OK;
    case 13: {
      // Both values are copied first because CloseRenameBox clears renamed_. The listing may have
      // changed while the box was open, so the item is looked up before its name is read. An
      // unchanged name is a success without any file work.
      BinItem* item = renamed_;
      const std::string name = renameText_;
      CloseRenameBox(false);
      if (item == nullptr || !ItemIsListed(item) || name == item->name) return S_OK;
      return RenameItem(*item, name);
    }
    case 27:
      CloseRenameBox(false);
      return S_OK;
    default: {
      // Control characters never enter a name, and a character that does not fit whole stays out.
      if (code < 0 || !norv::platform::is_text_char(char32_t(code))) return S_OK;
      const std::string bytes = norv::platform::utf8_of(char32_t(code));
      // With 126 bytes present, a one-byte character still fits, while a two-byte one would make
      // 128 and is refused whole.
      if (renameText_.size() + bytes.size() > kRenameLimit) return S_OK;
      renameText_ += bytes;
      DrawRenameBox();
      return S_OK;
    }
  }
}

void BinBrowserObject::CloseRenameBox(bool) {
  // Pointers go back to null after deletion, so the next DrawRenameBox creates the body and the
  // caret afresh at the new place.
  for (WmxSprite** sprite : {&renameBox_.shadow, &renameBox_.body, &renameBox_.caret}) {
    if (*sprite != nullptr) {
      display_->InvalidateSprite(*sprite);
      display_->DeleteSprite(*sprite);
    }
    *sprite = nullptr;
  }
  renaming_ = false;
  renamed_ = nullptr;
  ReleaseCapture();
  display_->Compose();
  display_->Present();
}

}  // namespace rvx
