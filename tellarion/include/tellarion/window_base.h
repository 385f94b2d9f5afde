// WindowBase: the base of every window object of the show programs. It keeps the window class
// and creation values, registers the class, creates the window and links the handle to the
// object through the window's user data. MessageBoxWindow is the box through which reports ask
// the user.
#pragma once

#include "win/types.h"
#include "win/user.h"

namespace tellarion {

class ApplicationBase;

class WindowBase {
 public:
  explicit WindowBase(ApplicationBase* program);
  virtual ~WindowBase();
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;

  // Derived classes set their class name, styles, procedure and size here.
  virtual bool Prepare();
  virtual bool RegisterClass();
  virtual bool Create();
  // x, y, width and height (the rectangle's four values in that order) for the next Create.
  virtual bool SetWindowRect(const RECT* rect);

  static LRESULT CALLBACK DefaultWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  // The object a window of this family belongs to (null for others).
  static WindowBase* FromHandle(HWND hwnd);

  HWND hwnd() const { return window_; }
  HACCEL accelerators() const { return accelerator_table_; }
  HBRUSH brush() const { return background_brush_; }
  HCURSOR cursor() const { return cursor_; }
  bool prepared() const { return prepared_ != 0; }

 protected:
  const char* accelerator_name_ = nullptr;
  const char* class_name_ = nullptr;
  const char* icon_name_ = nullptr;
  const char* menu_name_ = nullptr;
  const char* title_ = nullptr;
  int prepared_ = 0;
  int class_extra_bytes_ = 0;
  int window_extra_bytes_ = 4;
  UINT class_style_ = 3;  // horizontal and vertical redraw
  DWORD ex_style_ = 0;
  DWORD style_ = 0xCF0000;  // overlapped window
  void* create_param_ = nullptr;
  HACCEL accelerator_table_ = nullptr;
  HBRUSH background_brush_ = nullptr;
  HCURSOR cursor_ = nullptr;
  HICON large_icon_ = nullptr;
  HICON small_icon_ = nullptr;
  HMENU menu_ = nullptr;
  HWND window_ = nullptr;
  HWND parent_ = nullptr;
  WNDPROC window_proc_ = &WindowBase::DefaultWindowProc;
  int x_ = CW_USEDEFAULT;
  int y_ = CW_USEDEFAULT;
  int width_ = CW_USEDEFAULT;
  int height_ = CW_USEDEFAULT;
  ApplicationBase* program_;  // not owned
};

// The box the reports show. With no program object and no options it is the system message
// box (owner, body, title, flags); the pressed button is kept as the result.
class MessageBoxWindow : public WindowBase {
 public:
  MessageBoxWindow(HWND owner, const char* body, const char* title, UINT flags, UINT options = 0,
                   ApplicationBase* program = nullptr);
  ~MessageBoxWindow() override;

  bool AnswerIs(int button) const { return result_ == button; }
  int result() const { return result_; }

 private:
  const char* box_title_;
  const char* body_;
  UINT flags_;
  UINT options_;
  int result_ = 0;
};

}  // namespace tellarion
