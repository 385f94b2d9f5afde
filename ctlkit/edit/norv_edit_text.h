// NorvEditText: the single-line editor inside the edit string box (and the digit box on it). Its
// input window lies over the owner's window and takes the keyboard focus while an edit runs; the
// owner draws the text by calling Render, and hears of the edit through the messages the input
// window passes on to it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ctlkit/com_ref.h"
#include "ctlkit/edit_text.h"
#include "ctlkit/look_config.h"
#include "ctlkit/text_renderer.h"
#include "foundation/comutils.h"
#include "foundation/dib.h"

namespace ctlkit {

// What a key handler answers to have the next queued key taken at once.
inline constexpr LRESULT kDrainNextKey = 0x56781234;
// The library's bitmap resource of the caret's shape.
inline constexpr WORD kEditCaretResource = 141;
// Glyphs of the digit painters: 13 characters, three variants each.
inline constexpr int kDigitGlyphs = 39;

// The glyph of `character` at `position` of a text of `length` characters; -1 for characters the
// digit painters do not draw.
int DigitGlyphIndex(char character, std::size_t position, std::size_t length);

class NorvEditText final : public ComUtilsObject, public INorvEditText {
 public:
  NorvEditText(IUnknown* outer, HRESULT* hr);
  ~NorvEditText() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);
  // Registers the two window classes (TRUE) or unregisters them (FALSE).
  static void ClassInit(BOOL init, const CLSID* clsid);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  // ---- INorvEditText ----------------------------------------------------------------------------
  HRESULT Create(HWND owner, long x, long y, long width, long height) override;
  HRESULT SetWidthInChars(long count) override;
  HRESULT SetSize(SIZE* size) override;
  HRESULT SetFont(const char* face, short size, short style) override;
  HRESULT SetColors(COLORREF normal, COLORREF editing, COLORREF excited, COLORREF ghosted) override;
  HRESULT SetText(const char* text) override;
  HRESULT GetText(char* buffer, long size) override;
  HRESULT SetCaretIndex(unsigned long index) override;
  HRESULT SetMode(long mode) override;
  HRESULT Render(BITMAPINFO* info, void* bits, const RECT* clip, const POINT* at) override;
  HRESULT SetExcited(BOOL on) override;
  HRESULT SetGhosted(BOOL on) override;
  HRESULT GetSize(SIZE* out) override;
  HRESULT MoveWindow(long x, long y, long width, long height) override;
  HRESULT GetFont(char* face, long length, short* size, short* style) override;
  HRESULT GetColors(COLORREF* normal, COLORREF* editing, COLORREF* excited) override;
  HRESULT ScrollTo(unsigned long index, BOOL from_start) override;
  long GetLength() override { return long(text_.size()); }
  HRESULT PaintDigitsToDC(HDC dc, long x, long y) override;
  HRESULT InvalidateDigitGlyphs() override;
  HRESULT SetDisabled(long disabled) override;
  HRESULT BuildDigitGlyphs(BITMAPINFO* info, void* bits, const POINT* at) override;
  HRESULT RenderDigits(BITMAPINFO* info, void* bits, const POINT* at) override;
  long GetTextWidth() override;
  long GetVisibleTextWidth() override;
  HRESULT Activate(BOOL begin, BOOL flag) override;

  // ---- For tests --------------------------------------------------------------------------------
  HWND window() const { return hwnd_; }
  HWND caret_window() const { return caret_hwnd_; }
  long mode() const { return mode_; }
  unsigned long caret() const { return caret_; }
  unsigned long first_visible() const { return first_visible_; }
  unsigned long visible_end() const { return visible_end_; }
  unsigned long anchor() const { return anchor_; }
  unsigned long selection_end() const { return end_; }
  bool editing() const { return editing_; }
  // The key that ended the last edit (VK_RETURN, VK_ESCAPE), 0 when it ended otherwise.
  WPARAM ended_by() const { return ended_by_; }
  COLORREF current_colour() const { return current_colour_; }

 private:
  static LRESULT CALLBACK TextWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK CaretWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT PassToOwner(UINT message, WPARAM wparam, LPARAM lparam) const;
  // Takes the next key message queued for the input window and handles it now, as the message
  // loop would (a key down also queues its character first).
  LRESULT DrainNextKey();

  // Keys and characters (edit_text_keys.cpp).
  LRESULT OnKeyDown(WPARAM key, LPARAM lparam);
  LRESULT OnChar(WPARAM wparam, LPARAM lparam);
  bool Allows(unsigned character);
  // Inserts one character, given as its UTF-8 bytes, at the caret.
  void InsertCharacter(std::string_view character);
  void DeleteOne(bool backwards);
  void DeleteSelection();
  void Select(unsigned long anchor, unsigned long end, bool repaint = true);
  bool HasSelection() const { return anchor_ != end_; }
  unsigned long Lower() const { return anchor_ < end_ ? anchor_ : end_; }
  unsigned long Upper() const { return anchor_ < end_ ? end_ : anchor_; }
  void EndWith(WPARAM key);
  void Copy() const;
  void Paste() const;

  // Caret, scrolling and the mouse (edit_text_caret.cpp).
  // The start of the character that holds byte `index` (the text's length at or past its end).
  unsigned long Boundary(unsigned long index) const;
  LONG Measure(unsigned long start, unsigned long count) const;
  LONG CaretX(unsigned long index) const;
  unsigned long IndexFromPoint(LONG x) const;
  HRESULT PlaceSystemCaret(LONG x) const;
  LRESULT OnLButtonDown(WPARAM wparam, LPARAM lparam);
  LRESULT OnLButtonUp(WPARAM wparam, LPARAM lparam);
  LRESULT OnMouseMove(WPARAM wparam, LPARAM lparam);
  LRESULT OnSetFocus(WPARAM wparam, LPARAM lparam);
  LRESULT OnKillFocus(WPARAM wparam, LPARAM lparam);

  // Text and looks (edit_text_object.cpp).
  void TextChanged();
  void MakeCurrent(COLORREF colour);
  void RepaintOwner() const;
  bool HasFocus() const;
  void ResizeWindow() const;
  void ForgetWindows();

  // Drawing (edit_text_render.cpp).
  void FreeGlyphs();

  HWND owner_ = nullptr;
  HWND hwnd_ = nullptr;
  HWND caret_hwnd_ = nullptr;
  long width_ = 150, height_ = 18;
  long mode_ = kEditModeText;
  unsigned long first_visible_ = 0, visible_end_ = 0;
  unsigned long caret_ = 0;
  std::string text_;
  std::string saved_;
  bool has_saved_ = false;
  std::string face_ = "Arial";
  short font_size_ = 18, font_style_ = 0;
  COLORREF normal_ = 0x000000, editing_colour_ = 0x0000FF, excited_ = 0xFF0000, ghosted_ = 0x666666;
  COLORREF current_colour_ = 0xFEFEFEFE;
  bool captured_ = false;
  bool dragging_ = false;
  unsigned long anchor_ = 0, end_ = 0;
  bool caret_created_ = false, caret_shown_ = false;
  HBITMAP caret_bitmap_ = nullptr;
  HCURSOR cached_cursor_ = nullptr;
  bool editing_ = false;
  // The edit has taken its copy, caret and capture (the focus came while editing).
  bool began_ = false;
  HWND previous_focus_ = nullptr;
  WPARAM ended_by_ = 0;
  // Return was held down as the edit began: its release belongs to a press made elsewhere.
  bool return_held_at_start_ = false;
  ComRef<INorvTextRenderer> whole_;
  ComRef<INorvTextRenderer> shown_;
  bool glyphs_valid_ = false;
  std::array<std::unique_ptr<Dib>, kDigitGlyphs> glyphs_;
  std::unique_ptr<Dib> digit_background_;
  bool disabled_ = false;
  unsigned long line_count_ = 1;
  INorvCursors* cursors_ = nullptr;
};

}  // namespace ctlkit
