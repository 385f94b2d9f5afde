// The library's textured message box: the caller writes its text printf-style, chooses its
// buttons and shows it at a screen point or centred; it runs its own modal loop and answers the
// command id of the button pressed.
#pragma once

#include <cstdarg>

#include "ctlkit/control.h"
#include "win/unknown.h"

inline constexpr CLSID CLSID_NorvMessageDialog = ctlkit::look_class_id(0xAF);
inline constexpr CLSID CLSID_OlderNorvMessageDialog = ctlkit::older_class_id(0x5D);
// One table answers both identifiers.
inline constexpr IID IID_INorvMessageBox = ctlkit::interface_id(0x431);
inline constexpr IID IID_INorvMessageBox2 = ctlkit::interface_id(0x438);

// The window class of the box's window.
inline constexpr char kNorvMessageBoxClass[] = "NorvMessageBox";

namespace ctlkit {

// The buttons a show offers (flags of Show and ShowModal; also the kinds of SetButton) and the
// command ids they answer with.
inline constexpr DWORD kMessageBoxOk = 0x1;
inline constexpr DWORD kMessageBoxCancel = 0x2;
inline constexpr DWORD kMessageBoxRetry = 0x4;
inline constexpr DWORD kMessageBoxHelp = 0x8;
// The button row does not count in the box's size.
inline constexpr DWORD kMessageBoxNoRowInSize = 0x10;
// SetButton with a null text and this kind (or 0) gives every button its own text back.
inline constexpr long kMessageBoxAllButtons = 0x10;

}  // namespace ctlkit

struct INorvMessageBox : IUnknown {
  // ShowModal with the focus window as owner.
  virtual HRESULT Show(long x, long y, DWORD flags, long* result) = 0;
  virtual HRESULT Printf(const char* format, ...) = 0;
  // The text has room for 2,499 characters; a longer one is cut.
  virtual HRESULT VPrintf(const char* format, va_list arguments) = 0;
  // With a text: that button's text. Without: the button's own text again.
  virtual HRESULT SetButton(long kind, const char* text) = 0;
  // x < 0: centred on the first screen of side-by-side screens; y < 0: centred vertically. The
  // box stays on the screen with its shadow. S_OK with the pressed button's command id (0 when
  // the box closed without a press); E_FAIL when its window cannot be made.
  virtual HRESULT ShowModal(HWND owner, long x, long y, DWORD flags, long* result) = 0;
};
