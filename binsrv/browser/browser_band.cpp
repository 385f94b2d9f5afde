// The rubber band of the browser control: a translucent, dotted and bevelled rectangle from the
// press to the pointer that selects the items whose hit rectangles it meets.
#include <algorithm>

#include "binsrv/shadow_rects.h"
#include "browser/bin_item.h"
#include "browser/browser_control.h"

namespace binsrv {

namespace {

constexpr LONG kBandLayer = 10;
constexpr LONG kSmallest = 9;
// Colours at the 16 corners of a 3 by 3 grid. Adjoining pieces read the same corners, so their
// gradients meet without a step.
constexpr DWORD kBevel[4][4] = {{0xE0E0FFDF, 0xD0D0FFDF, 0x8080FFDF, 0x6060A0DF},
                                {0xD0D0FFDF, 0x6060A0DF, 0x6060A0DF, 0x505080DF},
                                {0x8080FFDF, 0x6060A0DF, 0x6060A0DF, 0x404070DF},
                                {0x6060A0DF, 0x505080DF, 0x404070DF, 0x202070DF}};

// Edges that merely touch do not overlap: 0 to 10 and 10 to 20 fail on 10 < 10.
bool overlaps(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// The first call makes the sprite and fixes the start point; later calls only move the far corner.
// If the sprite cannot be made, the next call begins again from its own point.
void BinBrowserControl::UpdateBand(LONG x, LONG y, bool toggle) {
  if (bandSprite_ == nullptr) {
    bandStart_ = {x, y};
    bandPrevious_ = {};
    if (display_->CreateSprite(0, &bandSprite_, kBandLayer, x, y, 0, 0, 0) != S_OK || bandSprite_ == nullptr) return;
  }
  // At least 9 pixels each way, widened away from the start.
  LONG left = std::min(bandStart_.x, x), right = std::max(bandStart_.x, x);
  LONG top = std::min(bandStart_.y, y), bottom = std::max(bandStart_.y, y);
  // With the start at 100, a pointer at 104 gives 100 to 109 and one at 97 gives 91 to 100. No
  // movement widens to the right.
  if (right - left < kSmallest) (x < bandStart_.x ? left = bandStart_.x - kSmallest : right = bandStart_.x + kSmallest);
  if (bottom - top < kSmallest) (y < bandStart_.y ? top = bandStart_.y - kSmallest : bottom = bandStart_.y + kSmallest);
  const LONG w = right - left, h = bottom - top;
  bandFill_ = {0, 0, w, h, 0x40408080};
  // The dots stay where they were on the screen as the band grows.
  bandRows_ = {0, 0, w, h, left % 12, top % 12, 3, 0x0000FF20};
  bandColumns_ = bandRows_;
  // The frame is 3 pixels thick, and the smallest band of 9 still leaves 3 for the middle.
  const LONG xs[4] = {0, 3, w - 3, w}, ys[4] = {0, 3, h - 3, h};
  std::size_t piece = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // The middle is covered by the fill; skipping it leaves the 8 pieces the element list
      // counts.
      if (i == 1 && j == 1) continue;
      bandFrame_[piece++] = {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j], kBevel[j][i], kBevel[j][i + 1],
                             kBevel[j + 1][i], kBevel[j + 1][i + 1]};
    }
  bandShadow_ = BuildShadowRects(0, 0, w, h, 6, 6);
  bandElements_ = {{{BIN_ELEMENT_RECTS, 1, &bandFill_},
                    {BIN_ELEMENT_HORIZONTAL_RULES, 1, &bandRows_},
                    {BIN_ELEMENT_VERTICAL_RULES, 1, &bandColumns_},
                    {BIN_ELEMENT_GRADIENTS, 8, bandFrame_.data()},
                    {BIN_ELEMENT_GRADIENTS, 5, bandShadow_.data()},
                    {0, 0, nullptr}}};
  bandGroup_ = {0, 0, {0, 0, 0}, 5, bandElements_.data()};
  bandList_ = {{{BIN_ELEMENT_GROUPS, 1, &bandGroup_}, {0, 0, nullptr}}};
  bandSprite_->Invalidate();
  bandSprite_->MoveTo(left, top);
  // Leaves room for the 6 pixel shadow to the right and below.
  bandSprite_->SetSize(w + 6, h + 6);
  bandSprite_->SetElements(bandList_.data());
  bandSprite_->Invalidate();
  // Selection by the band inset by 3, in the layout's coordinates.
  layout_->GetInfo(&info_);
  // Subtracting the scroll turns screen into layout coordinates: left 50 with scrollX -20 gives 50
  // + 20 + 3 = 73.
  const RECT band{left - info_.scrollX + 3, top - info_.scrollY + 3, right - info_.scrollX - 3, bottom - info_.scrollY - 3};
  const RECT previous = bandPrevious_;
  current_->ForEach([&](BinItem* item) {
    if (item->record.view == nullptr || item->cell == nullptr) return;
    POINT at{};
    item->cell->GetPosition(&at.x, &at.y);
    const RECT hit{at.x + item->record.hitLeft, at.y + item->record.hitTop, at.x + item->record.hitRight,
                   at.y + item->record.hitBottom};
    const bool now = overlaps(hit, band), before = overlaps(hit, previous);
    // Only items that the band has just reached or left are changed. When toggling, an item flips
    // on entry and flips back on leaving, which restores its earlier state.
    if (now == before) return;
    if (toggle) item->Has(kItemSelected) ? item->Deselect() : item->Select();
    else now ? item->Select() : item->Deselect();
  });
  bandPrevious_ = band;
}

// The selection stays as the last update left it. Clearing the sprite pointer makes the next
// UpdateBand start a new band.
void BinBrowserControl::EndBand() {
  if (bandSprite_ == nullptr) return;
  bandSprite_->Invalidate();
  bandSprite_->Release();
  bandSprite_ = nullptr;
  bandPrevious_ = {};
}

}  // namespace binsrv
