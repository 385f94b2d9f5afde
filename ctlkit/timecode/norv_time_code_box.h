// NorvTimeCodeBox: the panel control for entering a video time code. It shows "00:00:00:00" in
// fixed cells, one pre-set renderer per character, lets the user type over the digits with a
// block caret, and hands the host the frame count (or field count) at 30, 30 drop-frame or 25
// frames per second; leaving the box normalises what was typed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ctlkit/com_ref.h"
#include "ctlkit/control_base.h"
#include "timecode/time_code.h"

namespace ctlkit {

inline constexpr long kAttrDropFrame = 18;
inline constexpr long kAttrFields = 58;
inline constexpr long kAttr25Fps = 69;
inline constexpr long kAttrTimeBoxStyleFlags = 88;

// The characters the box draws, one renderer each.
inline constexpr char kTimeCodeGlyphs[] = "0123456789-;:.";
inline constexpr std::size_t kTimeCodeGlyphCount = sizeof kTimeCodeGlyphs - 1;
// The shown text holds at most this many characters.
inline constexpr std::size_t kTimeCodeTextMax = 23;
// The stream's face field, with its terminator.
inline constexpr std::size_t kTimeBoxFaceBytes = 80;
inline constexpr unsigned long kTimeBoxStreamBytes = 104;

class NorvTimeCodeBox : public NorvControl {
 public:
  NorvTimeCodeBox(IUnknown* outer, HRESULT* hr);
  ~NorvTimeCodeBox() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  // ---- INorvControl -----------------------------------------------------------------------------
  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long id, void* out) override;
  HRESULT Save(IStorage* storage) override;
  HRESULT Load(IStorage* storage) override;
  HRESULT CreateWindow(HWND parent, long x, long y) override;
  HRESULT SetState(DWORD bits, DWORD mask) override;
  long GetInt() override;
  HRESULT SetInt(long value) override;

  // ---- The control base's operations --------------------------------------------------------------
  HRESULT Render(Dib* target, const RECT* area, const POINT* offset) override;
  LRESULT OnLButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnLButtonUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnSetFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnKillFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnChar(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnKeyDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  HRESULT GetPreferredSize(SIZE* out) override;
  BOOL HitTest(POINT point) override;
  HRESULT GetMinimumSize(SIZE* out) override;
  HRESULT OnLinkedChange(NorvLinkRecord* record, long cookie) override;

  const std::string& text() const { return text_; }
  long caret_cell() const { return caret_cell_; }
  SIZE cell() const { return SIZE{cell_width_, cell_height_}; }
  // The strip of cells in the box's client coordinates.
  RECT Strip() const;

 private:
  // A time code at the box's rate.
  TimeCode Code() const;
  void SetUpGlyphs();
  void PlaceCaret(long cell, bool forward);
  long CellAt(POINT point) const;
  // Ends an edit: normalises a changed text and tells the host and the linked controls.
  void Commit();
  bool FieldSuffix() const;

  COLORREF normal_ = 0x00FF00, focused_ = 0xFF0000, excited_ = 0x0000FF;
  std::array<char, kTimeBoxFaceBytes> face_{'A', 'r', 'i', 'a', 'l'};
  std::int32_t font_size_ = 14, font_style_ = 1;
  std::int32_t fps25_ = 0, drop_frame_ = 0, fields_ = 0;
  HWND previous_focus_ = nullptr;
  std::string saved_;
  std::string text_ = "00:00:00:00";
  long caret_cell_ = 0;
  std::array<ComRef<INorvTextRenderer>, kTimeCodeGlyphCount> glyphs_;
  LONG cell_width_ = -1, cell_height_ = -1;
};

}  // namespace ctlkit
