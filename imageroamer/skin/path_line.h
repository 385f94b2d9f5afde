// The editable path line under the title: a 1024 x 15 field in layer 2 showing the current
// folder or the selected item's path, and while editing the edited text in the edit font with a
// blinking caret after it.
#pragma once

#include <string>

#include "win/types.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"

namespace imageroamer {

inline constexpr LONG kPathX = 36;
inline constexpr LONG kPathY = 56;
inline constexpr LONG kPathHeight = 15;
inline constexpr LONG kPathRightInset = 16;  // the field ends 16 pixels before the window's right edge
inline constexpr LONG kPathLayer = 2;
inline constexpr size_t kMaxEditedLength = 127;

class PathLine {
 public:
  PathLine() = default;
  PathLine(const PathLine&) = delete;
  PathLine& operator=(const PathLine&) = delete;
  ~PathLine();

  bool Build(IZXR* raster, IWMX* display);
  void Release();
  // Clips the layer to the field's part of a window of this width.
  void Clip(LONG window_width);
  // Draws a text in the path font, or in the edit font with the caret after it while editing.
  void Draw(const std::string& text, bool editing);
  void ShowCaret(bool shown);
  bool caret_shown() const { return caret_shown_; }

  static bool Contains(LONG x, LONG y, LONG window_width) {
    return x > kPathX && x < window_width - kPathRightInset && y > kPathY && y < kPathY + kPathHeight;
  }

 private:
  IZXR* raster_ = nullptr;
  IWMX* display_ = nullptr;
  ZxrFont* edit_font_ = nullptr;
  ZxrFont* path_font_ = nullptr;
  BYTE* field_bits_ = nullptr;
  BYTE* caret_bits_ = nullptr;
  WmxSprite* field_ = nullptr;
  WmxSprite* caret_ = nullptr;
  LONG previous_width_ = 0;
  bool caret_shown_ = false;
};

}  // namespace imageroamer
