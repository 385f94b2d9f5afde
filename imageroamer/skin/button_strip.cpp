/*
 * Draws button cells out of a multi-page book and turns pointer events into clicks. Open sets up
 * the page buffer and the cell grid, WalkTo brings the buffer to a wanted page, and DrawCell
 * copies one cell from it to the skin piece and presents the result. PointerEvent tracks the
 * hovered and the pressed cell, and a finished click waits until TakeClicked collects it. The
 * raster, display and piece are borrowed and must outlive their use here.
 */
#include "skin/button_strip.h"

#include "skin/invalidate.h"
#include "win/com.h"
#include "zxr/zxr_ids.h"

namespace imageroamer {

ButtonStrip::~ButtonStrip() { Close(); }

void ButtonStrip::Close() {
  if (book_) book_->Close();
  book_.reset();
}

bool ButtonStrip::Open(const Setup& setup, IZXR* raster, IWMX* display, const ZxrSurface* piece) {
  raster_ = raster;
  display_ = display;
  piece_ = piece;
  targets_.fill(kCellFollows);
  if (FAILED(CoCreateInstance(CLSID_ImageBook, nullptr, CLSCTX_INPROC_SERVER, IID_IImageBook, book_.put_void())) ||
      !book_)
    return false;
  if (FAILED(book_->Open(setup.file))) return false;
  ImageBookInfo info{};
  // The limit keeps both sides within the WORD fields WalkTo fills and the buffer within 4096 * 3
  // * 4096 bytes.
  if (FAILED(book_->GetInfo(&info)) || info.width == 0 || info.height == 0 || info.width > 4096 ||
      info.height > 4096)
    return false;
  page_ = {nullptr, ZXR_FORMAT_RGB24, LONG(info.width) * 3, LONG(info.width), LONG(info.height)};
  page_bits_.assign(std::size_t(page_.stride) * std::size_t(page_.height), 0);
  page_.bits = page_bits_.data();
  x_ = setup.x;
  y_ = setup.y;
  cell_width_ = setup.cell_width != 0 ? setup.cell_width : page_.width;
  cell_height_ = setup.cell_height != 0 ? setup.cell_height : page_.height;
  // Whole cells only: a page 100 wide with cells of 30 has 3 columns, and the last 10 pixels
  // belong to none.
  columns_ = int(page_.width / cell_width_);
  rows_ = int(page_.height / cell_height_);
  // There is one target byte per cell and room for eight: 3 columns by 4 rows would be 12 cells,
  // so the rows drop to 8 / 3 = 2.
  if (columns_ * rows_ > int(targets_.size())) rows_ = int(targets_.size()) / columns_;
  base_page_ = setup.base_page;
  // The buffer holds no page yet, which makes the first WalkTo start by reading page 0.
  current_page_ = -1;
  return true;
}

RECT ButtonStrip::CellRect(int cell) const {
  const LONG column = cell % columns_;
  const LONG row = cell / columns_;
  const LONG left = piece_origin_.x + x_ + column * cell_width_;
  const LONG top = piece_origin_.y + y_ + row * cell_height_;
  return {left, top, left + cell_width_, top + cell_height_};
}

// The reverse of CellRect, with the right and bottom edges outside. With 3 columns, a point in
// column 1 of row 1 is cell 4.
int ButtonStrip::CellAt(LONG x, LONG y) const {
  if (columns_ == 0) return -1;
  const LONG left = x - piece_origin_.x - x_;
  const LONG top = y - piece_origin_.y - y_;
  if (left < 0 || top < 0 || left >= columns_ * cell_width_ || top >= rows_ * cell_height_) return -1;
  return int(left / cell_width_ + (top / cell_height_) * columns_);
}

// Moves one page at a time and reads each page on the way into the same buffer: from page 3 to 1
// it reads 2, then 1. After a failure current_page_ still names the last page read, so a later
// call goes on from there.
bool ButtonStrip::WalkTo(LONG page) {
  if (!book_) return false;
  if (current_page_ < 0) {
    // Nothing read yet: the walk starts at the first page.
    if (FAILED(book_->SelectPage(0))) return false;
    PageImage image{PAGE_IMAGE_WIDTH | PAGE_IMAGE_HEIGHT | PAGE_IMAGE_FORMAT | PAGE_IMAGE_PIXELS,
                    WORD(page_.width), WORD(page_.height), 0, 0, PAGE_FORMAT_RGB24, page_.bits, 0, page_.stride};
    if (FAILED(book_->ReadPage(0, &image, 1))) return false;
    book_->FreePage(0);
    current_page_ = 0;
  }
  while (current_page_ != page) {
    const LONG direction = page > current_page_ ? 1 : -1;
    const LONG next = current_page_ + direction;
    if (FAILED(book_->SelectPage(next))) return false;
    PageImage image{PAGE_IMAGE_WIDTH | PAGE_IMAGE_HEIGHT | PAGE_IMAGE_FORMAT | PAGE_IMAGE_PIXELS,
                    WORD(page_.width), WORD(page_.height), 0, 0, PAGE_FORMAT_RGB24, page_.bits, 0, page_.stride};
    if (FAILED(book_->ReadPage(next, &image, direction))) return false;
    book_->FreePage(next);
    current_page_ = next;
  }
  return true;
}

void ButtonStrip::DrawCell(int cell, LONG page) {
  if (cell < 0 || cell >= cell_count() || page < 0) return;
  ImageBookInfo info{};
  if (FAILED(book_->GetInfo(&info)) || page >= LONG(info.pageCount)) return;
  if (!WalkTo(page)) return;
  const LONG column = cell % columns_;
  const LONG row = cell / columns_;
  const RECT source{column * cell_width_, row * cell_height_, (column + 1) * cell_width_, (row + 1) * cell_height_};
  // Relative to the skin piece, so the piece's origin is left out; the display below needs window
  // coordinates, which CellRect gives.
  const RECT target{x_ + source.left, y_ + source.top, x_ + source.right, y_ + source.bottom};
  raster_->DrawImage(&page_, piece_, &source, &target);
  const RECT window = CellRect(cell);
  Invalidate(display_, window);
  display_->Compose();
  display_->Present();
}

void ButtonStrip::DrawCellTarget(int cell) {
  if (cell < 0 || cell >= cell_count()) return;
  const std::uint8_t target = targets_[std::size_t(cell)];
  DrawCell(cell, target == kCellFollows || target == kCellBusy ? base_page_ : LONG(target));
}

// Only stores the byte; the new look appears when the cell is next drawn.
void ButtonStrip::SetTarget(int cell, std::uint8_t target) {
  if (cell < 0 || cell >= int(targets_.size())) return;
  targets_[std::size_t(cell)] = target;
}

int ButtonStrip::TakeClicked() {
  const int cell = clicked_;
  clicked_ = -1;
  return cell;
}

int ButtonStrip::PointerEvent(LONG x, LONG y, StripEvent event) {
  int cell = CellAt(x, y);
  // A disabled cell counts as no cell, so it is neither hovered, pressed nor clicked.
  if (cell >= 0 && targets_[std::size_t(cell)] == kCellDisabled) cell = -1;
  if (cell != hovered_) {
    // The cell just left goes back to the look its target byte names, which also undoes a pressed
    // look.
    if (hovered_ >= 0) DrawCellTarget(hovered_);
    hovered_ = cell;
  }
  if (event == kStripRelease) {
    // A click needs press and release on the same cell; pressing cell 1 and releasing on cell 2
    // gives none.
    if (cell >= 0 && cell == pressed_) clicked_ = cell;
    const int released = pressed_;
    pressed_ = -1;
    if (released >= 0) DrawCell(released, base_page_);
    if (cell >= 0 && cell != released) DrawCell(cell, base_page_);
    return cell >= 0 ? 1 : 0;
  }
  if (cell < 0) return 0;
  if (event == kStripPress) pressed_ = cell;
  LONG page = base_page_;
  if (pressed_ == cell) {
    page = base_page_ + 1;
  } else if (pressed_ >= 0) {
    // While one cell is held down the others do not react: page -1 makes DrawCell return without
    // drawing. Dragging back to the held cell shows its pressed page again.
    page = -1;
  }
  DrawCell(cell, page);
  return 1;
}

}  // namespace imageroamer
