// The looks' window shapes and cut-out lists, and giving the host window the current look's
// shape: the look's region, stretched at the stretch point when the window is larger, or a
// plain rectangle.
#include "panel/norv_panel.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {
namespace {

// Keeps a counted region and a cut-out list for each look, and turns the current look's region
// into the host window's shape. ApplyPanelRegion takes the region from ShapeRegion, compares its
// size with the window's and sets a stretched, unstretched or rectangular shape. Look changes and
// WM_SIZE both run it again, so the shape follows them. Setters ignore a look number out of range,
// and getters answer null for it.
bool IsLook(long look) { return look >= 0 && look < kMaxLooks; }

}  // namespace

void NorvPanel::SetLookRegion(long look, INorvRegion* region) {
  if (!IsLook(look)) return;
  INorvRegion*& kept = regions_[std::size_t(look)];
  // The new reference is taken before the old one goes, so setting the region already kept cannot
  // destroy it.
  if (region != nullptr) region->AddRef();
  if (kept != nullptr) kept->Release();
  kept = region;
}

void NorvPanel::SetLookCutouts(long look, std::unique_ptr<RectList> cutouts) {
  if (IsLook(look)) cutouts_[std::size_t(look)] = std::move(cutouts);
}

RectList* NorvPanel::look_cutouts(long look) const { return IsLook(look) ? cutouts_[std::size_t(look)].get() : nullptr; }

INorvRegion* NorvPanel::look_region(long look) const { return IsLook(look) ? regions_[std::size_t(look)] : nullptr; }

void NorvPanel::SetColourSource(std::unique_ptr<Dib> source) { colour_source_ = std::move(source); }

// A look without its own region borrows look 0's, which may also be null. No reference is added
// for the caller.
INorvRegion* NorvPanel::ShapeRegion() const {
  INorvRegion* region = IsLook(look_index_) ? regions_[std::size_t(look_index_)] : nullptr;
  return region != nullptr ? region : regions_[0];
}

void NorvPanel::ApplyPanelRegion() {
  HWND hwnd = host();
  if (hwnd == nullptr) return;
  INorvRegion* region = ShapeRegion();
  RECT window{};
  GetWindowRect(hwnd, &window);
  const LONG ww = window.right - window.left;
  const LONG wh = window.bottom - window.top;
  HRGN shape = nullptr;
  long rw = 0, rh = 0;
  if (region != nullptr && SUCCEEDED(region->GetSize(&rw, &rh))) {
    const XFORM move{1.0f, 0.0f, 0.0f, 1.0f, float(properties_.regionOffsetX), float(properties_.regionOffsetY)};
    // A stretch point outside 1 to 2 * rw - 1 falls back to the middle: with rw 200, a stretchX of
    // 0 or 400 gives px 100.
    const long px = properties_.stretchX > 0 && properties_.stretchX < 2 * rw ? properties_.stretchX : rw / 2;
    const long py = properties_.stretchY > 0 && properties_.stretchY < 2 * rh ? properties_.stretchY : rh / 2;
    const bool within_limit = ww <= 2 * GetSystemMetrics(SM_CXSCREEN) && wh <= 2 * GetSystemMetrics(SM_CYSCREEN);
    // A point at or past the region's far side rules out stretching for that side: with rw 200 and
    // px 250, a 300 wide window does not count as larger.
    const bool larger = (ww > rw && px < rw) || (wh > rh && py < rh);
    if (within_limit && larger) {
      region->CreateScaledRegion(&move, ww, wh, px, py, &shape);
    } else {
      region->CreateRegion(&move, &shape);
    }
  }
  if (shape == nullptr) shape = CreateRectRgn(0, 0, ww, wh);
  // The system owns the region once this succeeds, so it is not deleted here.
  SetWindowRgn(hwnd, shape, TRUE);
}

}  // namespace ctlkit
