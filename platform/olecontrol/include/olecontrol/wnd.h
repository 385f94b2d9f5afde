// The framework's window: an object attached to one window, whose messages reach its virtual
// WindowProc. A derived class handles the messages it wants in WindowProc and passes the rest to
// the base class (which calls the window class's default handling, Default). Windows made with
// CreateEx use a class whose procedure is AfxWndProc; a class registered by the program with
// AfxWndProc as its procedure works the same way.
#pragma once

#include <string>

#include "olecontrol/cmd_target.h"
#include "win/gdi_window.h"
#include "win/user.h"

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// The name of a class of the framework's procedure with these attributes, registered for the
// current module on first use.
LPCSTR AfxRegisterWndClass(UINT style, HCURSOR cursor = nullptr, HBRUSH background = nullptr, HICON icon = nullptr);

class CWnd : public CCmdTarget {
 public:
  CWnd();
  ~CWnd() override;

  HWND GetSafeHwnd() const { return m_hWnd; }
  // The framework window attached to `hwnd`, or null.
  static CWnd* FromHandlePermanent(HWND hwnd);

  // `class_name` null: the framework's default class (double clicks, arrow cursor).
  virtual BOOL CreateEx(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, const RECT& rect,
                        HWND parent, UINT id, LPVOID param = nullptr);
  BOOL Create(LPCSTR class_name, LPCSTR title, DWORD style, const RECT& rect, HWND parent, UINT id);
  virtual BOOL DestroyWindow();

  virtual LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam);
  // The window class's own handling of the message being processed.
  LRESULT Default();
  LRESULT DefWindowProc(UINT msg, WPARAM wparam, LPARAM lparam);
  // After the window is gone (WM_NCDESTROY): a window object that owns itself deletes itself here.
  virtual void PostNcDestroy() {}

  BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
  void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
  void GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
  BOOL SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
  }
  void MoveWindow(const RECT& rect, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
  }
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  HWND GetParent() const { return ::GetParent(m_hWnd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  LRESULT SendMessage(UINT msg, WPARAM wparam = 0, LPARAM lparam = 0) { return ::SendMessageA(m_hWnd, msg, wparam, lparam); }
  BOOL PostMessage(UINT msg, WPARAM wparam = 0, LPARAM lparam = 0) { return ::PostMessageA(m_hWnd, msg, wparam, lparam); }
  HWND SetFocus() { return ::SetFocus(m_hWnd); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  void SetWindowText(const std::string& text) { ::SetWindowTextA(m_hWnd, text.c_str()); }
  std::string GetWindowText() const;
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }

  HWND m_hWnd = nullptr;

 protected:
  // Called with the first message of a window made by CreateEx (or by a class of AfxWndProc
  // while this object is being created): the window is this object's from then on.
  void Attach(HWND hwnd);
  HWND Detach();

 private:
  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  struct Current {
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
  };
  Current current_{};
  WNDPROC class_procedure_ = nullptr;
};
