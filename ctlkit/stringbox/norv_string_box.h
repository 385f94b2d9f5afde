// NorvStringBox: the single-line text entry of the library. The box shows the part of its text
// that fits its text area, marks cut ends with dots, and lets the user type with a caret while it
// holds the keyboard focus; the host hears when an edit ended, changed or not. The number box
// builds on it.
#pragma once

#include <array>
#include <cstdint>

#include "norv/utf8_text.h"
#include "stringbox/text_box_base.h"

namespace ctlkit {

// String box attributes beside the base's.
inline constexpr long kAttrBoxFramelessBevel = 57;
inline constexpr long kAttrBoxKeepStart = 59;
inline constexpr long kAttrBoxFrameless = 60;
inline constexpr long kAttrBoxEllipsis = 62;

// The text buffers hold this many bytes with the terminator.
inline constexpr std::size_t kStringBoxBuffer = 100;
// Visible end before the first computation: the text length is used.
inline constexpr std::uint32_t kVisibleEndUnset = 0xFFFFFFFFu;
// The beep of a refused key or character.
inline constexpr UINT kBoxBeep = 0x30;

// Which end of a text too wide for the area loses characters.
enum TrimSide : std::int32_t { kTrimFront = 1, kTrimBack = 2 };

class NorvStringBox : public TextBoxBase {
 public:
  NorvStringBox(IUnknown* outer, HRESULT* hr);
  ~NorvStringBox() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);
  static void ClassInit(BOOL init, const CLSID* clsid);

  // ---- INorvControl -----------------------------------------------------------------------------
  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long id, void* out) override;
  HRESULT Load(IStorage* storage) override;
  HRESULT CreateWindow(HWND parent, long x, long y) override;
  HRESULT GetSize(long which, SIZE* out) override;
  HRESULT SetSize(long which, const SIZE* size) override;
  HRESULT SetInt(long value) override;
  HRESULT SetDouble(double value) override;
  HRESULT SetText(const char* text) override;

  // ---- The control base's operations --------------------------------------------------------------
  HRESULT Render(Dib* target, const RECT* area, const POINT* offset) override;
  LRESULT OnLButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnLButtonUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnSetFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnKillFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnChar(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnKeyDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  BOOL HitTest(POINT point) override;
  HRESULT GetMinimumSize(SIZE* out) override;

  // ---- The box's own operations -------------------------------------------------------------------
  virtual std::uint32_t CaretIndexFromPoint(LPARAM lparam);
  virtual void PlaceCaret(std::uint32_t index);
  // Printable ASCII, and every character beyond ASCII that is text.
  virtual bool IsValidChar(unsigned character) const { return norv::platform::is_text_char(char32_t(character)); }

  // Works out the visible range and its text with the dot marks, and hands it to the renderer.
  void UpdateVisibleText();
  const char* visible_text() const { return visible_.data(); }
  std::uint32_t caret_index() const { return caret_index_; }
  std::int32_t text_area_width() const { return text_area_width_; }
  std::int32_t text_height() const { return text_height_; }

 protected:
  bool framed() const { return frameless_ == 0; }
  // The text's width from `start` over `count` characters of what the renderer holds.
  LONG Measure(long start, long count) const;
  // Gives the font to the renderer and keeps the height of "M" as the text height.
  void ApplyFont();
  void SetTextAreaFromWidth(LONG width);
  void ResetView();
  // Places the caret after the visible text.
  void FocusBitSet() override;

  std::array<char, 100> visible_{};
  std::uint32_t max_length_ = kStringBoxBuffer - 1;
  std::uint32_t first_visible_ = 0;
  std::uint32_t visible_end_ = kVisibleEndUnset;
  std::int32_t trim_side_ = kTrimBack;
  std::uint32_t caret_index_ = 0;
  std::int32_t text_area_width_ = 150;
  std::int32_t text_height_ = 14;
  bool mouse_down_ = false;
  std::int32_t keep_start_ = 1;
  std::int32_t frameless_ = 0;
  std::int32_t frameless_bevel_ = 0;
  std::int32_t dot_marks_ = 1;
};

}  // namespace ctlkit
