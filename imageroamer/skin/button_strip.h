// A strip of buttons drawn from an image book: each page of the book is the whole strip in one
// look (page 0 normal, 1 pressed, 2 disabled; a strip may start at another base page), and a
// cell is drawn by walking the book to the wanted page and copying the cell's rectangle of that
// page into the skin piece the strip sits on.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ctlkit/com_ref.h"
#include "win/types.h"
#include "zxr/image_book.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"

namespace imageroamer {

// A cell's target byte: a page number, or one of these.
inline constexpr std::uint8_t kCellFollows = 255;  // the base page, or as the pointer makes it
inline constexpr std::uint8_t kCellBusy = 254;     // drawn and pressed like kCellFollows
inline constexpr std::uint8_t kCellDisabled = 2;   // drawn with the disabled page, never pressed

enum StripEvent { kStripRelease = -1, kStripMove = 0, kStripPress = 1 };

class ButtonStrip {
 public:
  struct Setup {
    const char* file;
    LONG x;            // the strip's place inside its skin piece
    LONG y;
    LONG cell_width;   // 0: the page's width
    LONG cell_height;  // 0: the page's height
    LONG base_page;
  };

  ButtonStrip() = default;
  ButtonStrip(const ButtonStrip&) = delete;
  ButtonStrip& operator=(const ButtonStrip&) = delete;
  ~ButtonStrip();

  // Opens the book and draws every cell with its base page into `piece`.
  bool Open(const Setup& setup, IZXR* raster, IWMX* display, const ZxrSurface* piece);
  void Close();
  // Where the skin piece stands in the window (it moves with the window's size).
  void SetPieceOrigin(POINT origin) { piece_origin_ = origin; }

  // Pointer events in window coordinates. 1 while the pointer is over an enabled cell (the
  // window keeps the capture), else 0.
  int PointerEvent(LONG x, LONG y, StripEvent event);
  // The cell a release completed a click on, once; -1 when none.
  int TakeClicked();
  void SetTarget(int cell, std::uint8_t target);
  std::uint8_t target(int cell) const { return targets_[std::size_t(cell)]; }
  // Draws a cell with the page its target byte names (the base page for the two follow values).
  void DrawCellTarget(int cell);
  // Draws a cell with a page (-1 or an absent page: nothing is drawn); composes and presents.
  void DrawCell(int cell, LONG page);
  int cell_count() const { return columns_ * rows_; }
  LONG current_page() const { return current_page_; }
  RECT CellRect(int cell) const;  // in window coordinates

 private:
  int CellAt(LONG x, LONG y) const;
  bool WalkTo(LONG page);

  ctlkit::ComRef<IImageBook> book_;
  IZXR* raster_ = nullptr;
  IWMX* display_ = nullptr;
  const ZxrSurface* piece_ = nullptr;
  std::vector<BYTE> page_bits_;
  ZxrSurface page_{};
  POINT piece_origin_{};
  LONG x_ = 0;
  LONG y_ = 0;
  LONG cell_width_ = 0;
  LONG cell_height_ = 0;
  int columns_ = 0;
  int rows_ = 0;
  LONG current_page_ = -1;
  LONG base_page_ = 0;
  int hovered_ = -1;
  int pressed_ = -1;
  int clicked_ = -1;
  std::array<std::uint8_t, 8> targets_{};
};

}  // namespace imageroamer
