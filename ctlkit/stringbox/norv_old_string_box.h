// NorvOldStringBox: the earlier single-line text entry, kept for the panels that use it. Its
// frame has round (or square) ends, its text sits on a translucent slab, left, right or centred,
// and it works out the visible part of its text while it paints, following the caret.
#pragma once

#include <array>
#include <cstdint>

#include "norv/utf8_text.h"
#include "stringbox/text_box_base.h"

namespace ctlkit {

inline constexpr long kAttrBoxBevel = 57;
inline constexpr long kAttrBoxSquareEnds = 60;
inline constexpr long kAttrBoxPassRejected = 86;

// Where Home and End ask the next paint to show the text from.
enum ScrollAnchor : std::int32_t { kAnchorNone = 0, kAnchorStart = 1, kAnchorEnd = 2 };

class NorvOldStringBox : public TextBoxBase {
 public:
  NorvOldStringBox(IUnknown* outer, HRESULT* hr);
  ~NorvOldStringBox() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);
  static void ClassInit(BOOL init, const CLSID* clsid);

  // ---- INorvControl -----------------------------------------------------------------------------
  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long id, void* out) override;
  HRESULT Load(IStorage* storage) override;
  HRESULT CreateWindow(HWND parent, long x, long y) override;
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
  // Printable ASCII, and every character beyond ASCII that is text.
  virtual bool IsValidChar(unsigned character) const { return norv::platform::is_text_char(char32_t(character)); }
  virtual SIZE GetTextAreaSize();
  // The text index under a client x.
  virtual std::uint32_t CharIndexFromPoint(LONG x);
  // Puts the caret before the character `index`; a negative index or one past the text means
  // the end.
  virtual void PlaceCaret(long index);

  // The visible range as painting works it out.
  void UpdateVisibleRange();
  std::uint32_t first_visible() const { return first_visible_; }
  std::uint32_t visible_end() const { return visible_end_; }
  std::uint32_t caret() const { return caret_; }

 protected:
  std::uint32_t length() const;
  bool square_ends() const { return square_ends_ != 0; }
  // The width of `count` characters of the text from `start`.
  LONG MeasureText(std::uint32_t start, std::uint32_t count) const;
  // Where the visible text starts when the text area starts at `area_x`.
  LONG TextStart(LONG area_x) const;
  void EndEdit();

  HWND parent_ = nullptr;
  std::uint32_t max_length_ = 99;
  std::uint32_t width_in_characters_ = 20;
  std::uint32_t first_visible_ = 0;
  std::uint32_t visible_end_ = 0;
  std::uint32_t caret_ = 0;
  SIZE area_size_{-1, -1};
  std::int32_t keep_start_ = 1;
  std::int32_t anchor_ = kAnchorNone;
  std::int32_t bevel_ = 0;
  std::int32_t square_ends_ = 0;
  std::int32_t pass_rejected_ = 0;
};

}  // namespace ctlkit
