// The browser control's periodic tick (milliseconds of the layer's clock), the cells that came
// into view or left it, and the info tip.
#include <algorithm>

#include "binsrv/shadow_rects.h"
#include "browser/bin_item.h"
#include "browser/browser_control.h"
#include "browser/tip_text.h"

namespace binsrv {

namespace {

// Milliseconds an item is kept after its cell has left the view.
constexpr DWORD kPiconLife = 2000;
constexpr int kExpiryEvery = 10;
constexpr int kHoverTicks = 10;
constexpr LONG kTipLayer = 3;

}  // namespace

void BinBrowserControl::HandleShown() {
  // Handling a cell may show or hide others: repeat until nothing new was told.
  for (int round = 0; round < 8; ++round) {
    std::vector<std::pair<DWORD, bool>> told;
    {
      std::lock_guard guard(shownLock_);
      // Swapping the list out keeps the lock short, and cells reported during the handling below
      // go into a fresh list for the next round. After eight rounds the rest waits for the next
      // call.
      told.swap(shown_);
    }
    if (told.empty() || current_ == nullptr) return;
    for (const auto& [serial, shown] : told) {
      BinItem* item = current_->ItemOfSerial(serial);
      if (item == nullptr) continue;
      if (!shown) {
        item->Clear(kItemInView);
        const DWORD expiry = Now() + kPiconLife;
        // Zero means that no expiry is set, so a sum that wraps round to exactly 0 is stored as 1.
        item->expiry = expiry != 0 ? expiry : 1;
        continue;
      }
      item->Set(kItemInView);
      item->expiry = 0;
      // An item without a record is refreshed. One that has a record is queued only if it still
      // shows its class picture and may have a picon.
      if (item->record.view == nullptr && current_->view() != nullptr) item->Refresh(1);
      else if (item->Has(kItemPiconMayExist) && item->Has(kItemClassPicture)) current_->QueueItem(item);
    }
    display_->Update();
  }
}

HRESULT BinBrowserControl::Tick() {
  now_ = Now();
  if (current_ == nullptr) return S_OK;
  // The countdown restarts at 9, so nine ticks pass and the tenth does this work. Expiry is left
  // out while a drag suspends it, but changes are still watched.
  if (expiryCountdown_-- <= 0) {
    expiryCountdown_ = kExpiryEvery - 1;
    if (watch_ != nullptr) watch_->WatchChanges();
    if (current_ != nullptr && !expirySuspended_) current_->Expire(now_);
  }
  if (pointer_.x != lastPointer_.x || pointer_.y != lastPointer_.y) {
    lastPointer_ = pointer_;
    // Ten ticks without movement bring the tip. The counter then stays at 0, so the tip is not
    // tried again until the pointer moves or HideTip resets it.
    hover_ = kHoverTicks;
  } else if (tip_ == nullptr && hover_ > 0 && --hover_ == 0 && layout_ != nullptr) {
    IFlowCell* cell = nullptr;
    if (layout_->CellFromPoint(&cell, pointer_.x, pointer_.y) == S_OK && cell != nullptr) {
      ShowTip(cell);
      cell->Release();
    }
  }
  // Three ticks pass between scrolls and the fourth one scrolls; the countdown runs only during a
  // drag with the left button.
  if (leftHeld_ && dragSprite_ != nullptr && autoScrollCountdown_-- <= 0) {
    autoScrollCountdown_ = 3;
    AutoScroll();
  }
  HandleShown();
  return S_OK;
}

// A drag held within 24 pixels of an edge of the window scrolls by a picon's size, after one
// quiet round when it has just come there.
void BinBrowserControl::AutoScroll() {
  constexpr LONG kBand = 24;
  layout_->GetInfo(&info_);
  const RECT& window = info_.window;
  auto step = [&](LONG at, LONG low, LONG high, LONG across, LONG acrossLow, LONG acrossHigh, int& delay,
                  bool vertical) {
    // The pointer must lie within the window in the other direction too, so a drag beside the
    // window does not scroll it.
    if (across < acrossLow || across > acrossHigh) return;
    // With a window from 0 to 600, positions 1 to 23 scroll toward the start and 577 to 599 toward
    // the end.
    const bool towardStart = at > low && at < low + kBand, towardEnd = at < high && at > high - kBand;
    if (!towardStart && !towardEnd) {
      delay = 1;
      return;
    }
    if (delay > 0) {
      --delay;
      return;
    }
    const LONG amount = vertical ? piconHeight_ : piconWidth_;
    // Offsets grow toward the start: from -200, a picon height of 48 near the top leads to -152.
    const LONG by = towardStart ? amount : -amount;
    layout_->ScrollToClamped(info_.scrollX + (vertical ? 0 : by), info_.scrollY + (vertical ? by : 0));
    layout_->GetInfo(&info_);
    // The items moved under a resting pointer, so the insert mark and the drop target have to be
    // found again.
    DragMove(pointer_.x, pointer_.y);
    receiver_->Scrolled();
    display_->Update();
  };
  step(pointer_.y, window.top, window.bottom, pointer_.x, window.left, window.right, verticalDelay_, true);
  step(pointer_.x, window.left, window.right, pointer_.y, window.top, window.bottom, horizontalDelay_, false);
}

void BinBrowserControl::ShowTip(IFlowCell* cell) {
  if ((options_.load() & BIN_OPTION_INFO_TIPS) == 0 || tipSuppression_ != 0 || current_ == nullptr) return;
  BinCellRect rect{};
  cell->GetRect(&rect);
  BinItem* item = current_->ItemOfSerial(rect.value);
  if (item == nullptr) return;
  // The old tip goes before tipText_ changes, because its sprite points at that string and at the
  // other tip members.
  HideTip();
  char text[256] = {};
  IBinView* view = item->record.view != nullptr ? item->record.view : current_->view();
  // The view's own text takes precedence; otherwise one is built from the item's information.
  if (view != nullptr && view->GetTipText(item, text, sizeof text) == S_OK) {
    tipText_ = text;
  } else {
    BinItemInfo info{};
    if (current_->node() == nullptr || current_->node()->GetChildInfo(item->child, &info) != S_OK) return;
    // The first call shows which fields there are; the second asks for just those a tip uses.
    const DWORD mask = info.mask & kTipFields;
    info = {};
    info.mask = mask;
    if (mask != 0 && current_->node()->GetChildInfo(item->child, &info) != S_OK) return;
    tipText_ = tip_text(info, item->Has(kItemUnderscore));
  }
  if (tipText_.empty()) return;
  // The font is made at the first tip and kept for later ones.
  if (tipFont_ == nullptr) {
    BYTE characters[BIN_CHARACTER_CODES] = {};
    draw_->GetDefaultCharacterSet(characters);
    if (draw_->CreateFont(&tipFont_, "Verdana", 15, 50, 0x000000FF, characters) != S_OK) return;
  }
  LONG width = 0;
  draw_->MeasureText(tipFont_, tipText_.c_str(), &width);
  // Leaves 2 pixels on either side of the text. A text 50 wide gives a box of 54 by 18 and a
  // sprite of 58 by 22, the extra 4 being room for the shadow.
  width += 4;
  tipShadow_ = BuildShadowRects(0, 0, width + 4, 18, 4, 4);
  tipBoxes_ = {{{0, 0, width, 18, 0x000000FF}, {1, 1, width - 2, 16, 0xFFFFFFB0}}};
  tipTextRecord_ = {2, 1, width - 4, 15, tipFont_, tipText_.c_str()};
  tipElements_ = {{{BIN_ELEMENT_GRADIENTS, 5, tipShadow_.data()},
                   {BIN_ELEMENT_RECTS, 2, tipBoxes_.data()},
                   {BIN_ELEMENT_TEXTS, 1, &tipTextRecord_},
                   {0, 0, nullptr}}};
  tipGroup_ = {0, 0, {0, 0, 0}, 3, tipElements_.data()};
  // The tip lies to the upper left of the pointer and is held at 0: with the pointer at (40, 10)
  // and a width of 54 it goes to (0, 0).
  if (display_->CreateSprite(0, &tip_, kTipLayer, std::max<LONG>(0, pointer_.x - width),
                             std::max<LONG>(0, pointer_.y - 18), width + 4, 22, 0) != S_OK ||
      tip_ == nullptr)
    return;
  tipList_ = {{{BIN_ELEMENT_GROUPS, 1, &tipGroup_}, {0, 0, nullptr}}};
  tip_->SetElements(tipList_.data());
  tip_->Invalidate();
  display_->Update();
}

// Does nothing without a tip, so Move can call it at every movement. The area is invalidated while
// the sprite still exists.
void BinBrowserControl::HideTip() {
  if (tip_ == nullptr) return;
  tip_->Invalidate();
  tip_->Release();
  tip_ = nullptr;
  hover_ = kHoverTicks;
  display_->Update();
}

}  // namespace binsrv
