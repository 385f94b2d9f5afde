// The edit text as an object: its two windows and their classes, the messages of the input
// window, sizes, font, colours, the text and the mode.
#include <algorithm>
#include <cstring>
#include <new>

#include "ctlkit/classes.h"
#include "edit/norv_edit_text.h"
#include "norv/utf8_text.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/user_icon.h"

namespace ctlkit {

namespace platform = norv::platform;

namespace {

// The window-management messages stay with the input window; the rest of what it does not
// handle goes on to the owner.
bool PassesOn(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_CAPTURECHANGED) ||
         message == WM_TIMER || message == WM_CONTEXTMENU || message == WM_DROPFILES || message >= WM_USER;
}

NorvEditText* ObjectOf(HWND hwnd) { return reinterpret_cast<NorvEditText*>(GetWindowLongPtrA(hwnd, GWL_USERDATA)); }

}  // namespace

void NorvEditText::ClassInit(BOOL init, const CLSID*) {
  const HINSTANCE instance = ComUtilsGetModuleInstance();
  if (!init) {
    UnregisterClassA(kEditTextClass, instance);
    UnregisterClassA(kEditTextCaretClass, instance);
    return;
  }
  WNDCLASSA text{};
  text.style = CS_PARENTDC | CS_NOCLOSE;
  text.lpfnWndProc = TextWindowProc;
  text.hInstance = instance;
  text.lpszClassName = kEditTextClass;
  RegisterClassA(&text);
  WNDCLASSA caret{};
  caret.style = CS_PARENTDC | CS_NOCLOSE | CS_SAVEBITS;
  caret.lpfnWndProc = CaretWindowProc;
  caret.hInstance = instance;
  caret.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  caret.lpszClassName = kEditTextCaretClass;
  RegisterClassA(&caret);
}

NorvEditText::NorvEditText(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {
  HRESULT made = CreateObjectByClass(CLSID_NorvTextRenderer, IID_INorvTextRenderer, whole_.put_void());
  if (SUCCEEDED(made)) made = CreateObjectByClass(CLSID_NorvTextRenderer, IID_INorvTextRenderer, shown_.put_void());
  if (hr != nullptr && FAILED(made)) *hr = made;
  for (INorvTextRenderer* renderer : {whole_.get(), shown_.get()}) {
    if (renderer == nullptr) continue;
    renderer->SetFont(face_.c_str(), font_size_, font_style_);
    renderer->SetText("");
  }
  // The library's own module (a program linking the library whole: the program).
  HINSTANCE module = ComUtilsGetModuleInstance();
  if (module == nullptr) module = GetModuleHandleA(nullptr);
  caret_bitmap_ = LoadBitmapA(module, MAKEINTRESOURCEA(kEditCaretResource));
  cursors_ = GetCursorProvider();
  // The text shows in the normal colour until an owner gives colours of its own.
  MakeCurrent(normal_);
}

NorvEditText::~NorvEditText() {
  // Both windows go with the object, so no message can reach it once it is gone.
  ForgetWindows();
  FreeGlyphs();
  if (caret_bitmap_ != nullptr) DeleteObject(caret_bitmap_);
  if (cursors_ != nullptr) ReleaseCursorProvider();
}

void NorvEditText::ForgetWindows() {
  for (HWND* window : {&caret_hwnd_, &hwnd_}) {
    if (*window == nullptr) continue;
    const HWND hwnd = *window;
    *window = nullptr;
    if (IsWindow(hwnd)) {
      SetWindowLongPtrA(hwnd, GWL_USERDATA, 0);
      DestroyWindow(hwnd);
    }
  }
}

ComUtilsObject* NorvEditText::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* edit = new (std::nothrow) NorvEditText(outer, hr);
  if (edit == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return edit;
}

HRESULT NorvEditText::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvEditText) return ComUtilsGetInterface(static_cast<INorvEditText*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

// ---- The windows ---------------------------------------------------------------------------------

HRESULT NorvEditText::Create(HWND owner, long x, long y, long width, long height) {
  if (hwnd_ != nullptr) return E_FAIL;
  if (width % 8 == 1) ++width;
  const HINSTANCE instance = ComUtilsGetModuleInstance();
  const HWND text = CreateWindowExA(WS_EX_TRANSPARENT, kEditTextClass, "Text Window", WS_CHILD, int(x), int(y),
                                    int(width), int(height), owner, nullptr, instance, nullptr);
  if (text == nullptr) return E_FAIL;
  hwnd_ = text;
  owner_ = owner;
  SetWindowLongPtrA(text, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetPropA(text, kWantFocusProperty, reinterpret_cast<HANDLE>(1));
  SIZE size{LONG(width), LONG(height)};
  SetSize(&size);
  ShowWindow(text, SW_SHOW);
  caret_hwnd_ = CreateWindowExA(0, kEditTextCaretClass, "Caret Window", WS_CHILD, 0, 0, 2, int(height), text, nullptr,
                                instance, nullptr);
  if (caret_hwnd_ != nullptr) SetWindowLongPtrA(caret_hwnd_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return S_OK;
}

LRESULT CALLBACK NorvEditText::TextWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  NorvEditText* edit = ObjectOf(hwnd);
  if (edit == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    // The owner's window went first and took this one with it.
    SetWindowLongPtrA(hwnd, GWL_USERDATA, 0);
    if (edit->hwnd_ == hwnd) edit->hwnd_ = nullptr;
    return DefWindowProcA(hwnd, message, wparam, lparam);
  }
  // A message may end with the owner letting the object go; it lives until the message is done.
  edit->AddRef();
  const LRESULT result = edit->Dispatch(hwnd, message, wparam, lparam);
  edit->Release();
  return result;
}

LRESULT CALLBACK NorvEditText::CaretWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCDESTROY) {
    if (NorvEditText* edit = ObjectOf(hwnd); edit != nullptr && edit->caret_hwnd_ == hwnd) edit->caret_hwnd_ = nullptr;
    SetWindowLongPtrA(hwnd, GWL_USERDATA, 0);
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

LRESULT NorvEditText::Dispatch(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETFOCUS: return OnSetFocus(wparam, lparam);
    case WM_KILLFOCUS: return OnKillFocus(wparam, lparam);
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    case WM_KEYUP:
      // The release of a Return pressed before the edit began (the one that answered a question
      // and started this edit) is not this edit's Return.
      if (wparam == VK_RETURN && return_held_at_start_) {
        return_held_at_start_ = false;
        return PassToOwner(message, wparam, lparam);
      }
      if (wparam != VK_RETURN) return PassToOwner(message, wparam, lparam);
      [[fallthrough]];
    case WM_KEYDOWN: {
      const LRESULT answer = OnKeyDown(wparam, lparam);
      return answer == kDrainNextKey ? DrainNextKey() : answer;
    }
    case WM_CHAR: return OnChar(wparam, lparam);
    case WM_MOUSEMOVE: return OnMouseMove(wparam, lparam);
    case WM_LBUTTONDOWN: return OnLButtonDown(wparam, lparam);
    case WM_LBUTTONUP: return OnLButtonUp(wparam, lparam);
    default: break;
  }
  if (PassesOn(message)) return PassToOwner(message, wparam, lparam);
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

LRESULT NorvEditText::PassToOwner(UINT message, WPARAM wparam, LPARAM lparam) const {
  return owner_ != nullptr && IsWindow(owner_) ? SendMessageA(owner_, message, wparam, lparam) : 0;
}

LRESULT NorvEditText::DrainNextKey() {
  MSG next{};
  if (hwnd_ == nullptr || !PeekMessageA(&next, hwnd_, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) return 0;
  // A key taken here never passes the message loop, so its character is made here, as the loop
  // would make it; it comes next.
  TranslateMessage(&next);
  return SendMessageA(next.hwnd, next.message, next.wParam, next.lParam);
}

bool NorvEditText::HasFocus() const { return hwnd_ != nullptr && GetFocus() == hwnd_; }

void NorvEditText::RepaintOwner() const {
  const HWND target = owner_ != nullptr ? owner_ : hwnd_;
  if (target == nullptr) return;
  // The text is drawn into the face of the control that owns it, and a control keeps its face
  // until it is told that what it shows has changed: the control is told.
  char owner_class[sizeof kNorvControlClass + 1] = {};
  if (target == owner_ && GetClassNameA(target, owner_class, int(sizeof owner_class)) > 0 &&
      std::strcmp(owner_class, kNorvControlClass) == 0) {
    if (auto* control = reinterpret_cast<INorvControl*>(GetWindowLongPtrA(target, GWL_USERDATA))) {
      control->Invalidate(nullptr, FALSE);
      return;
    }
  }
  InvalidateRect(target, nullptr, FALSE);
}

void NorvEditText::ResizeWindow() const {
  if (hwnd_ != nullptr)
    SetWindowPos(hwnd_, nullptr, 0, 0, int(width_), int(height_), SWP_NOMOVE | SWP_NOZORDER);
}

// ---- Sizes and font ------------------------------------------------------------------------------

HRESULT NorvEditText::SetWidthInChars(long count) {
  SIZE measured{};
  if (shown_) {
    shown_->SetText(std::string(std::size_t(std::clamp(count, 0L, 4096L)), 'M').c_str());
    shown_->GetSize(&measured);
  }
  width_ = measured.cx;
  height_ = measured.cy * long(line_count_);
  ResizeWindow();
  return 1;
}

HRESULT NorvEditText::SetSize(SIZE* size) {
  if (size == nullptr || hwnd_ == nullptr) return 0;
  SIZE sample{};
  if (shown_) {
    shown_->SetText(mode_ == kEditModeTimeCode ? "00:00:00:00" : "M");
    shown_->GetSize(&sample);
  }
  size->cx = std::max(size->cx, sample.cx);
  size->cy = std::max(size->cy, sample.cy);
  width_ = size->cx;
  height_ = size->cy;
  ResizeWindow();
  if (sample.cy != 0) line_count_ = std::max<unsigned long>(1, static_cast<unsigned long>(size->cy / sample.cy));
  // What shows follows the width: a text given before the window existed (a panel fills its boxes
  // before it is put into a window), or before the window had its width, shows once there is room.
  if (!editing_) ScrollTo(first_visible_, TRUE);
  return 1;
}

HRESULT NorvEditText::SetFont(const char* face, short size, short style) {
  if (face == nullptr || !whole_ || !shown_) return E_INVALIDARG;
  HRESULT result = whole_->SetFont(face, size, style);
  if (SUCCEEDED(result)) result = shown_->SetFont(face, size, style);
  if (FAILED(result)) {
    // Both renderers keep the font they had.
    whole_->SetFont(face_.c_str(), font_size_, font_style_);
    shown_->SetFont(face_.c_str(), font_size_, font_style_);
    return result;
  }
  InvalidateDigitGlyphs();
  face_ = face;
  font_size_ = size;
  font_style_ = style;
  SIZE grown{LONG(width_), 0};
  SetSize(&grown);
  return result;
}

HRESULT NorvEditText::GetSize(SIZE* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = SIZE{LONG(width_), LONG(height_)};
  return S_OK;
}

HRESULT NorvEditText::MoveWindow(long x, long y, long width, long height) {
  if (x >= 0 && y >= 0) {
    InvalidateDigitGlyphs();
    if (hwnd_ != nullptr)
      SetWindowPos(hwnd_, nullptr, int(x), int(y), 0, 0, SWP_NOSIZE | SWP_NOCOPYBITS | SWP_NOZORDER);
  }
  if (width > 0 && height > 0) {
    SIZE size{LONG(width), LONG(height)};
    SetSize(&size);
  }
  return S_OK;
}

HRESULT NorvEditText::GetFont(char* face, long length, short* size, short* style) {
  if (face != nullptr && length > 0) {
    const std::size_t copied = std::min(face_.size(), std::size_t(length) - 1);
    std::memcpy(face, face_.data(), copied);
    face[copied] = '\0';
  }
  if (size != nullptr) *size = font_size_;
  if (style != nullptr) *style = font_style_;
  return S_OK;
}

// ---- Colours -------------------------------------------------------------------------------------

void NorvEditText::MakeCurrent(COLORREF colour) {
  if (colour == current_colour_) return;
  if (whole_) whole_->SetColor(colour);
  if (shown_) shown_->SetColor(colour);
  current_colour_ = colour;
  RepaintOwner();
}

HRESULT NorvEditText::SetColors(COLORREF normal, COLORREF editing, COLORREF excited, COLORREF ghosted) {
  normal_ = normal;
  editing_colour_ = editing;
  excited_ = excited;
  ghosted_ = ghosted;
  MakeCurrent(normal_);
  return S_OK;
}

HRESULT NorvEditText::GetColors(COLORREF* normal, COLORREF* editing, COLORREF* excited) {
  if (normal != nullptr) *normal = normal_;
  if (editing != nullptr) *editing = editing_colour_;
  if (excited != nullptr) *excited = excited_;
  return S_OK;
}

HRESULT NorvEditText::SetExcited(BOOL on) {
  if (on && !captured_)
    MakeCurrent(excited_);
  else if (!on && current_colour_ == excited_)
    MakeCurrent(normal_);
  return S_OK;
}

HRESULT NorvEditText::SetGhosted(BOOL on) {
  MakeCurrent(on ? ghosted_ : normal_);
  return S_OK;
}

// ---- Text and mode -------------------------------------------------------------------------------

void NorvEditText::TextChanged() {
  if (whole_) whole_->SetText(text_.c_str());
}

HRESULT NorvEditText::SetText(const char* text) {
  text_ = text != nullptr ? text : "";
  // The caret and the selection stay where they were, but never beyond the new text.
  caret_ = Boundary(caret_);
  anchor_ = Boundary(anchor_);
  end_ = Boundary(end_);
  TextChanged();
  ScrollTo(0, TRUE);
  RepaintOwner();
  return S_OK;
}

HRESULT NorvEditText::GetText(char* buffer, long size) {
  if (buffer == nullptr || size <= 0) return E_INVALIDARG;
  // A buffer too small for the text takes the whole characters that fit.
  const std::size_t copied = platform::whole_chars_within(text_, std::size_t(size) - 1);
  std::memcpy(buffer, text_.data(), copied);
  buffer[copied] = '\0';
  return S_OK;
}

HRESULT NorvEditText::SetMode(long mode) {
  if (mode < kEditModeText || mode > kEditModeTimeCode) return E_NOTIMPL;
  mode_ = mode;
  return S_OK;
}

HRESULT NorvEditText::SetDisabled(long disabled) {
  disabled_ = disabled != 0;
  return S_OK;
}

long NorvEditText::GetTextWidth() {
  SIZE size{};
  return whole_ && !text_.empty() && SUCCEEDED(whole_->GetSize(&size)) ? size.cx : 0;
}

long NorvEditText::GetVisibleTextWidth() { return Measure(first_visible_, visible_end_ - first_visible_); }

// ---- Starting and ending an edit from outside ---------------------------------------------------

HRESULT NorvEditText::Activate(BOOL begin, BOOL flag) {
  if (hwnd_ == nullptr) return S_OK;
  if (!begin) {
    if (HasFocus() && previous_focus_ != hwnd_) {
      const WPARAM key = flag ? VK_RETURN : VK_ESCAPE;
      PostMessageA(hwnd_, WM_KEYDOWN, key, 0);
      PostMessageA(hwnd_, WM_KEYUP, key, 0);
    }
    return S_OK;
  }
  if (HasFocus()) return S_OK;
  const auto length = static_cast<unsigned long>(text_.size());
  ScrollTo(length, FALSE);
  editing_ = true;
  SetFocus(hwnd_);
  if (mode_ != kEditModeTimeCode) {
    PlaceSystemCaret(width_);
    caret_shown_ = ShowCaret(hwnd_) != FALSE;
  }
  caret_ = length;
  MakeCurrent(editing_colour_);
  SetCaretIndex(length);
  if (flag)
    Select(0, length);
  else
    Select(caret_, caret_);
  return S_OK;
}

}  // namespace ctlkit
