// INorvEditText: the library's single-line text editor that lives inside another control. It owns
// an input window laid over its owner control's window, edits with a caret, a selection and the
// clipboard in one of three modes, and paints its text into the owner's picture when asked; the
// owner hears of an edit through the messages the editor passes on to it.
#pragma once

#include "ctlkit/control.h"
#include "win/gdi.h"
#include "win/unknown.h"

inline constexpr CLSID CLSID_NorvEditText = ctlkit::look_class_id(0xA5);
inline constexpr CLSID CLSID_OlderNorvEditText = ctlkit::older_class_id(0x53);
inline constexpr IID IID_INorvEditText = ctlkit::interface_id(0x402);

namespace ctlkit {

// The editor's input modes.
inline constexpr long kEditModeText = 1;
inline constexpr long kEditModeNumber = 2;
inline constexpr long kEditModeTimeCode = 3;

// The window classes of the editor's input window and of its (hidden) caret window, and the
// property the input window carries so that panels give it the keyboard focus.
inline constexpr char kEditTextClass[] = "NorvEditTextClass";
inline constexpr char kEditTextCaretClass[] = "NorvEditTextCaret";
inline constexpr char kWantFocusProperty[] = "NorvWantFocusWindow";

}  // namespace ctlkit

struct INorvEditText : IUnknown {
  // E_FAIL when the input window exists already or cannot be made. A width of 8n + 1 is made one
  // wider.
  virtual HRESULT Create(HWND owner, long x, long y, long width, long height) = 0;
  // Width of n letters "M", height of the lines; 1.
  virtual HRESULT SetWidthInChars(long count) = 0;
  // Raises the size to at least one character (a whole time code in that mode) and writes it
  // back; 0 for a null size or before Create, else 1.
  virtual HRESULT SetSize(SIZE* size) = 0;
  virtual HRESULT SetFont(const char* face, short size, short style) = 0;
  virtual HRESULT SetColors(COLORREF normal, COLORREF editing, COLORREF excited, COLORREF ghosted) = 0;
  virtual HRESULT SetText(const char* text) = 0;
  // The text cut to size - 1 characters and ended; E_INVALIDARG for a null buffer.
  virtual HRESULT GetText(char* buffer, long size) = 0;
  virtual HRESULT SetCaretIndex(unsigned long index) = 0;
  // 1, 2 or 3; E_NOTIMPL for anything else.
  virtual HRESULT SetMode(long mode) = 0;
  // Draws the text into a 24-bit picture with the input window's top left at `at`.
  virtual HRESULT Render(BITMAPINFO* info, void* bits, const RECT* clip, const POINT* at) = 0;
  virtual HRESULT SetExcited(BOOL on) = 0;
  virtual HRESULT SetGhosted(BOOL on) = 0;
  virtual HRESULT GetSize(SIZE* out) = 0;
  // Moves when x and y are both >= 0, resizes when width and height are both > 0.
  virtual HRESULT MoveWindow(long x, long y, long width, long height) = 0;
  virtual HRESULT GetFont(char* face, long length, short* size, short* style) = 0;
  virtual HRESULT GetColors(COLORREF* normal, COLORREF* editing, COLORREF* excited) = 0;
  // Shows as many characters as fit from `index` on (from_start) or up to it.
  virtual HRESULT ScrollTo(unsigned long index, BOOL from_start) = 0;
  virtual long GetLength() = 0;
  virtual HRESULT PaintDigitsToDC(HDC dc, long x, long y) = 0;
  virtual HRESULT InvalidateDigitGlyphs() = 0;
  virtual HRESULT SetDisabled(long disabled) = 0;
  virtual HRESULT BuildDigitGlyphs(BITMAPINFO* info, void* bits, const POINT* at) = 0;
  virtual HRESULT RenderDigits(BITMAPINFO* info, void* bits, const POINT* at) = 0;
  virtual long GetTextWidth() = 0;
  virtual long GetVisibleTextWidth() = 0;
  // begin: starts an edit at the end of the text, all of it selected when `flag` is set. Not
  // begin: ends a running edit as Return (flag set, keeping the text) or Escape would.
  virtual HRESULT Activate(BOOL begin, BOOL flag) = 0;
};
