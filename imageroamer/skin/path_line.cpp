/*
 * Shows one line of text in a sprite backed by a fixed 24-bit buffer, with a second sprite as the
 * caret. Build makes the fonts, buffers and sprites and has to succeed before Clip or Draw can do
 * their work. Draw repaints the buffer, marks the changed part of the window and leaves the text's
 * width in previous_width_, from which the next Draw knows how much to wipe.
 */
#include "skin/path_line.h"

#include <algorithm>

#include "skin/invalidate.h"

namespace imageroamer {

namespace {
constexpr LONG kFieldWidth = 1024;
constexpr DWORD kFieldColour = 0x13131313;
constexpr DWORD kCaretColour = 0xC0C0C0C0;
constexpr LONG kCaretWidth = 3;
constexpr DWORD kEditColour = 0x07A1FFFF;
constexpr DWORD kPathColour = 0xD0D0D0FF;
}  // namespace

PathLine::~PathLine() { Release(); }

// Sprites go before the buffers they show. The pointers are cleared, so the destructor can call
// this again after an explicit call, and a Build that stopped halfway is cleaned up too.
void PathLine::Release() {
  if (display_ != nullptr) {
    if (field_ != nullptr) display_->DeleteSprite(field_);
    if (caret_ != nullptr) display_->DeleteSprite(caret_);
  }
  field_ = caret_ = nullptr;
  if (raster_ != nullptr) {
    if (edit_font_ != nullptr) raster_->FreeFont(edit_font_);
    if (path_font_ != nullptr) raster_->FreeFont(path_font_);
    if (field_bits_ != nullptr) raster_->FreeBuffer(field_bits_);
    if (caret_bits_ != nullptr) raster_->FreeBuffer32(caret_bits_);
  }
  edit_font_ = path_font_ = nullptr;
  field_bits_ = caret_bits_ = nullptr;
}

bool PathLine::Build(IZXR* raster, IWMX* display) {
  raster_ = raster;
  display_ = display;
  BYTE characters[256]{};
  raster->GetDefaultCharacterSet(characters);
  if (FAILED(raster->CreateFont(&edit_font_, "Arial", kPathHeight, 75, kEditColour, characters)) ||
      FAILED(raster->CreateFont(&path_font_, "Arial", kPathHeight, 75, kPathColour, characters)))
    return false;
  if (FAILED(raster->CreateBuffer24(nullptr, &field_bits_, 0, kFieldWidth, kPathHeight, nullptr, 0)) ||
      FAILED(raster->CreateBuffer32(nullptr, &caret_bits_, 0, kCaretWidth, kPathHeight, nullptr, 0)))
    return false;
  raster->Fill24(kFieldColour, field_bits_, kFieldWidth, kPathHeight, kFieldWidth * 3);
  raster->Fill32(kCaretColour, caret_bits_, kCaretWidth, kPathHeight, kCaretWidth * 4);
  const ZxrSurface field{field_bits_, ZXR_FORMAT_RGB24, kFieldWidth * 3, kFieldWidth, kPathHeight};
  const ZxrSurface caret{caret_bits_, ZXR_FORMAT_ARGB32, kCaretWidth * 4, kCaretWidth, kPathHeight};
  if (FAILED(display->CreateSpriteArea(&field_, kPathLayer, kPathX, kPathY, kFieldWidth, kPathHeight, 0)) ||
      FAILED(display->CreateSpriteArea(&caret_, kPathLayer, kPathX, kPathY, kCaretWidth, kPathHeight,
                                       WMX_SPRITE_HIDDEN)))
    return false;
  display->SetSpriteSource(field_, &field);
  display->SetSpriteSource(caret_, &caret);
  return true;
}

void PathLine::Clip(LONG window_width) {
  // The field stays 1024 wide and the layer's rectangle cuts it: a window 800 wide shows x 36 up
  // to 784.
  const RECT clip{kPathX, kPathY, window_width - kPathRightInset, kPathY + kPathHeight};
  display_->SetLayerRect(kPathLayer, &clip);
}

void PathLine::Draw(const std::string& text, bool editing) {
  if (field_bits_ == nullptr) return;
  // Wipes just the columns the last text used, capped at the buffer's width: 200 clears 202
  // columns, 1023 clears 1024.
  const LONG covered = std::min(previous_width_ + 2, kFieldWidth);
  if (covered > 0) raster_->Fill24(kFieldColour, field_bits_, covered, kPathHeight, kFieldWidth * 3);
  ZxrFont* font = editing ? edit_font_ : path_font_;
  LONG width = 0;
  raster_->MeasureText(font, text.c_str(), &width);
  const ZxrSurface field{field_bits_, ZXR_FORMAT_RGB24, kFieldWidth * 3, kFieldWidth, kPathHeight};
  raster_->DrawText24(font, text.c_str(), &field, 0, 0);
  // Takes the longer of the old and new text. Going from 200 to 80 pixels marks 202, so the old
  // tail disappears from the window as well.
  const LONG wider = std::max(width, previous_width_) + 2;
  const RECT changed{kPathX, kPathY, kPathX + wider, kPathY + kPathHeight};
  Invalidate(display_, changed);
  if (editing) {
    // Marked once at the old place and once at the new one, or the old caret would stay on screen.
    display_->InvalidateSprite(caret_);
    display_->SetSpritePosition(caret_, kPathX + width, kPathY);
    display_->InvalidateSprite(caret_);
  }
  previous_width_ = width;
}

void PathLine::ShowCaret(bool shown) {
  if (caret_ == nullptr) return;
  caret_shown_ = shown;
  // In both branches the caret is marked while its hidden flag is off.
  if (shown) {
    display_->ClearSpriteFlags(caret_, WMX_SPRITE_HIDDEN);
    display_->InvalidateSprite(caret_);
  } else {
    display_->InvalidateSprite(caret_);
    display_->SetSpriteFlags(caret_, WMX_SPRITE_HIDDEN);
  }
}

}  // namespace imageroamer
