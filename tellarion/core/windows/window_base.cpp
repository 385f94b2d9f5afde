/*
 * Holds the settings for a window class and a window, and hands them to the system in
 * RegisterClass and Create. The class has to be registered before Create can use its name. Create
 * stores the object's address in the window's user data, where FromHandle finds it for the window
 * procedure.
 */
#include "tellarion/window_base.h"

#include "tellarion/program_base.h"
#include "win/gdi.h"
#include "win/gdi_window.h"
#include "win/user_constants.h"

namespace tellarion {
WindowBase::WindowBase(ApplicationBase* program) : program_(program) {
  background_brush_ = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  cursor_ = LoadCursorA(nullptr, IDC_ARROW);
}

WindowBase::~WindowBase() {
  if (window_ != nullptr && IsWindow(window_)) {
    // Destroying a window sends it more messages; with the user data cleared, FromHandle gives
    // null for them and not an object that is being destroyed.
    SetWindowLongPtrA(window_, GWL_USERDATA, 0);
    DestroyWindow(window_);
  }
}

bool WindowBase::Prepare() {
  if (prepared_ == 0) prepared_ = 1;
  return true;
}

// When the program has a previous instance, the class counts as registered and nothing is done.
bool WindowBase::RegisterClass() {
  if (program_ == nullptr || class_name_ == nullptr) return false;
  // The layer loads no icon resources yet; the class icons stay null until it does.
  if (program_->previous_instance() != nullptr) return true;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = class_style_;
  wc.lpfnWndProc = window_proc_;
  wc.cbClsExtra = class_extra_bytes_;
  wc.cbWndExtra = window_extra_bytes_;
  wc.hInstance = program_->instance();
  wc.hIcon = large_icon_;
  wc.hCursor = cursor_;
  wc.hbrBackground = background_brush_;
  wc.lpszMenuName = menu_name_;
  wc.lpszClassName = class_name_;
  wc.hIconSm = small_icon_;
  return RegisterClassExA(&wc) != 0;
}

bool WindowBase::Create() {
  if (program_ == nullptr || class_name_ == nullptr) return false;
  if (prepared_ == 0 && !Prepare()) return false;
  HWND window = CreateWindowExA(ex_style_, class_name_, title_, style_, x_, y_, width_, height_, parent_, menu_,
                                program_->instance(), create_param_);
  if (window == nullptr) return false;
  window_ = window;
  if (accelerator_name_ != nullptr) accelerator_table_ = LoadAcceleratorsA(program_->instance(), accelerator_name_);
  // Messages sent during CreateWindowExA arrive before this, so FromHandle gives null for them.
  SetWindowLongPtrA(window_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

// right and bottom are taken as width and height: {10, 20, 300, 200} means 300 wide and 200 high.
// The values are only stored, for the next Create.
bool WindowBase::SetWindowRect(const RECT* rect) {
  if (rect == nullptr) return false;
  x_ = rect->left;
  y_ = rect->top;
  width_ = rect->right;
  height_ = rect->bottom;
  return true;
}

WindowBase* WindowBase::FromHandle(HWND hwnd) {
  return reinterpret_cast<WindowBase*>(GetWindowLongPtrA(hwnd, GWL_USERDATA));
}

LRESULT CALLBACK WindowBase::DefaultWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    // A window with no object attached falls through to the system's default painting.
    if (WindowBase* object = FromHandle(hwnd)) {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(hwnd, &paint);
      FillRect(dc, &paint.rcPaint, object->brush());
      EndPaint(hwnd, &paint);
      return 0;
    }
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

MessageBoxWindow::MessageBoxWindow(HWND owner, const char* body, const char* title, UINT flags, UINT options,
                                   ApplicationBase* program)
    : WindowBase(program), box_title_(title), body_(body), flags_(flags), options_(options) {
  class_name_ = "MsgBoxClass";
  // The call blocks until the box is answered, so result_ is set once construction ends.
  result_ = MessageBoxA(owner, body_, box_title_, flags_);
}

MessageBoxWindow::~MessageBoxWindow() = default;

}  // namespace tellarion
