// Drags over the drop targets: those that come from outside (tests on the headless desktop) and
// DoDragDrop's own loop. Each moves from target to target with enter, over, leave and drop.
#include <memory>
#include <mutex>
#include <optional>

#include "display/display.h"
#include "display/window_host.h"
#include "kernel/files/path_map.h"
#include "norv/desktop_test.h"
#include "ole/drag_drop.h"
#include "win/shellapi.h"
#include "user/idle_loop.h"
#include "user/input.h"
#include "user/message_queue.h"

namespace norv::platform::ole {
namespace {

constexpr DWORD kAnyEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
// How often a drag outside the process's windows looks at the desktop's pointer.
constexpr DWORD kOutsidePollMs = 20;

// The files a data object offers as CF_HDROP, as host paths (none when it offers no files).
std::vector<std::string> host_files_of(IDataObject* data) {
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  std::vector<std::string> files;
  if (data->GetData(&format, &medium) != S_OK) return files;
  auto drop = static_cast<HDROP>(medium.hGlobal);
  for (UINT i = 0, count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); i < count; ++i) {
    char name[MAX_PATH] = {};
    DragQueryFileA(drop, i, name, MAX_PATH);
    DWORD error = 0;
    if (auto host = norv::platform::to_host_path(name, &error)) files.push_back(host->string());
  }
  ReleaseStgMedium(&medium);
  return files;
}

// What the keys ask of the effects the source allows: Ctrl copies, Shift moves, both link.
DWORD wanted_by_keys(DWORD allowed, DWORD key_state) {
  bool control = (key_state & MK_CONTROL) != 0, shift = (key_state & MK_SHIFT) != 0;
  DWORD wanted = control && shift ? DROPEFFECT_LINK : control ? DROPEFFECT_COPY : shift ? DROPEFFECT_MOVE : allowed;
  return (wanted & allowed) ? wanted & allowed : allowed;
}

// One drag: its data, what the source allows, and the target under the pointer. A drag started
// here may leave the process's windows; over the desktop's other programs it goes on as an
// outside drag of the display.
class Drag {
 public:
  Drag(IDataObject* data, DWORD allowed, bool may_leave = false)
      : data_(data), allowed_(allowed), may_leave_(may_leave) {
    data_->AddRef();
  }
  ~Drag() {
    leave();
    data_->Release();
  }
  Drag(const Drag&) = delete;
  Drag& operator=(const Drag&) = delete;

  DWORD move(POINT screen, DWORD key_state) {
    HWND window = nullptr;
    IDropTarget* under = target_at(screen, &window);
    if (under == nullptr && may_leave_ && outside_the_process(screen)) {
      leave_target();
      return move_outside(screen, key_state);
    }
    outside_.reset();
    DWORD effect = allowed_;
    if (under != nullptr && window == window_) {
      under->Release();
      if (FAILED(target_->DragOver(key_state, POINTL{screen.x, screen.y}, &effect))) effect = DROPEFFECT_NONE;
      return effect & allowed_;
    }
    leave_target();
    if (under == nullptr) return DROPEFFECT_NONE;
    target_ = under;
    window_ = window;
    if (FAILED(target_->DragEnter(data_, key_state, POINTL{screen.x, screen.y}, &effect))) effect = DROPEFFECT_NONE;
    return effect & allowed_;
  }
  IDataObject* data() const { return data_; }
  DWORD drop(POINT screen, DWORD key_state) {
    move(screen, key_state);
    if (outside_) {
      DWORD effect = outside_->drop() & allowed_;
      outside_.reset();
      return effect;
    }
    if (target_ == nullptr) return DROPEFFECT_NONE;
    DWORD effect = allowed_;
    HRESULT hr = target_->Drop(data_, key_state, POINTL{screen.x, screen.y}, &effect);
    target_->Release();
    target_ = nullptr;
    window_ = nullptr;
    return SUCCEEDED(hr) ? effect & allowed_ : DROPEFFECT_NONE;
  }
  void leave() {
    leave_target();
    outside_.reset();
  }

  // While the drag is outside the process: where the desktop has the pointer, and its button.
  bool outside_pointer(POINT* screen, bool* button_down) {
    return outside_ && outside_->pointer(screen, button_down);
  }

 private:
  void leave_target() {
    if (target_ == nullptr) return;
    target_->DragLeave();
    target_->Release();
    target_ = nullptr;
    window_ = nullptr;
  }

  // Away from every window of the process, where the display can offer the drag to others.
  static bool outside_the_process(POINT screen) {
    if (!norv::platform::user::on_display_thread()) return false;
    HWND under = WindowFromPoint(screen);
    return under == nullptr || under == GetDesktopWindow();
  }

  DWORD move_outside(POINT screen, DWORD key_state) {
    if (!files_) files_ = host_files_of(data_);
    if (!outside_ && !files_->empty()) outside_ = norv::platform::display::current().start_outside_drag(*files_);
    if (!outside_) return DROPEFFECT_NONE;
    return outside_->move(screen, wanted_by_keys(allowed_, key_state)) & allowed_;
  }

  IDataObject* data_;
  DWORD allowed_;
  bool may_leave_;
  IDropTarget* target_ = nullptr;
  HWND window_ = nullptr;
  std::unique_ptr<norv::platform::display::OutsideDrag> outside_;
  std::optional<std::vector<std::string>> files_;  // what the data offers, once asked
};

// Whether the window at a screen point takes dropped files and no drop target lies there.
bool takes_dropped_files(POINT screen) {
  if (IDropTarget* target = target_at(screen, nullptr)) {
    target->Release();
    return false;
  }
  return norv::platform::user::files_window_at(screen) != nullptr;
}

// The drag that tests drive from outside the process.
std::mutex& outside_lock() {
  static std::mutex lock;
  return lock;
}
std::unique_ptr<Drag>& outside() {
  static std::unique_ptr<Drag> drag;
  return drag;
}

std::vector<std::string> windows_names(const std::vector<std::string>& host_paths) {
  std::vector<std::string> names;
  for (const auto& path : host_paths) names.push_back(norv::platform::to_windows_path(path));
  return names;
}

// The desktop's drag goes to the targets when the thread next looks at its queue: a target may
// pump messages, which must not happen inside the display's event loop.
void later(std::function<void()> work) {
  norv::platform::user::post_task(*norv::platform::user::current_queue(), std::move(work));
}

}  // namespace
}  // namespace norv::platform::ole

namespace norv::platform::user {

using norv::platform::ole::Drag;

void desktop_drag_position(POINT screen, const std::vector<std::string>& host_paths,
                           std::function<void(DWORD effect)> answered) {
  ole::later([screen, names = ole::windows_names(host_paths), answered = std::move(answered)] {
    DWORD effect = DROPEFFECT_NONE;
    {
      std::lock_guard guard(ole::outside_lock());
      auto& drag = ole::outside();
      // Whether the drag going on was made with the names of its files. Guarded by the lock.
      static bool named = false;
      // Files named only now (their source answered late): the target hears the drag leave and
      // come in again with them, so that it can decide again.
      if (drag && !named && !names.empty()) drag.reset();
      if (!drag) {
        named = !names.empty();
        // Names it would refuse leave the drag without files until the drop.
        IDataObject* data = ole::make_file_data(names);
        if (data == nullptr) data = ole::make_file_data({});
        drag = std::make_unique<Drag>(data, ole::kAnyEffect);
        data->Release();
      }
      effect = drag->move(screen, MK_LBUTTON);
      // Where no drop target is, a window that takes dropped files (DragAcceptFiles) takes a
      // copy of the files: the drop reaches it as WM_DROPFILES.
      if (effect == DROPEFFECT_NONE && named && ole::takes_dropped_files(screen)) effect = DROPEFFECT_COPY;
    }
    if (answered) answered(effect);
  });
}

void desktop_drag_leave() {
  ole::later([] {
    std::lock_guard guard(ole::outside_lock());
    ole::outside().reset();
  });
}

bool desktop_drag_drop(POINT screen, const std::vector<std::string>& host_paths) {
  HWND window = nullptr;
  IDropTarget* under = host_paths.empty() ? nullptr : ole::target_at(screen, &window);
  if (under == nullptr) {
    desktop_drag_leave();
    return false;
  }
  under->Release();
  ole::later([screen, names = ole::windows_names(host_paths)] {
    std::lock_guard guard(ole::outside_lock());
    auto& drag = ole::outside();
    if (drag && !ole::set_file_data_paths(drag->data(), names)) {
      drag.reset();
      return;
    }
    if (!drag) {
      IDataObject* data = ole::make_file_data(names);
      if (data == nullptr) return;
      drag = std::make_unique<Drag>(data, ole::kAnyEffect);
      data->Release();
    }
    drag->drop(screen, 0);
    drag.reset();
  });
  return true;
}

}  // namespace norv::platform::user

namespace norv::desktop {

using norv::platform::ole::Drag;

DWORD drag_enter(int x, int y, const std::vector<std::string>& host_paths, DWORD key_state) {
  IDataObject* data = norv::platform::ole::make_file_data(norv::platform::ole::windows_names(host_paths));
  if (data == nullptr) return DROPEFFECT_NONE;
  auto drag = std::make_unique<Drag>(data, norv::platform::ole::kAnyEffect);
  data->Release();
  DWORD effect = drag->move(POINT{x, y}, key_state);
  std::lock_guard guard(norv::platform::ole::outside_lock());
  norv::platform::ole::outside() = std::move(drag);
  return effect;
}

DWORD drag_over(int x, int y, DWORD key_state) {
  std::lock_guard guard(norv::platform::ole::outside_lock());
  auto& drag = norv::platform::ole::outside();
  return drag ? drag->move(POINT{x, y}, key_state) : DROPEFFECT_NONE;
}

void drag_leave() {
  std::lock_guard guard(norv::platform::ole::outside_lock());
  norv::platform::ole::outside().reset();
}

DWORD drag_drop(int x, int y, DWORD key_state) {
  std::lock_guard guard(norv::platform::ole::outside_lock());
  auto& drag = norv::platform::ole::outside();
  if (!drag) return DROPEFFECT_NONE;
  DWORD effect = drag->drop(POINT{x, y}, key_state);
  drag.reset();
  return effect;
}

}  // namespace norv::desktop

HRESULT DoDragDrop(LPDATAOBJECT data, LPDROPSOURCE source, DWORD allowed, LPDWORD effect) {
  using norv::platform::ole::Drag;
  if (data == nullptr || source == nullptr || effect == nullptr) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  Drag drag(data, allowed, true);
  POINT at{};
  GetCursorPos(&at);
  // The drag holds the mouse, so that its moves reach it away from the window it started in.
  HWND held_before = GetCapture();
  HWND holder = held_before ? held_before : WindowFromPoint(at);
  if (holder && holder != GetDesktopWindow() && !held_before) SetCapture(holder);
  struct Release {
    bool taken;
    ~Release() {
      if (taken) ReleaseCapture();
    }
  } release{holder && holder != GetDesktopWindow() && !held_before && GetCapture() == holder};
  DWORD key_state = MK_LBUTTON;
  DWORD shown = drag.move(at, key_state);
  source->GiveFeedback(shown);
  for (;;) {
    MSG msg;
    HRESULT answer = S_OK;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      norv::platform::user::loop_retrieved(msg.message);
      if (msg.message == WM_QUIT) {
        PostQuitMessage(int(msg.wParam));
        return DRAGDROP_S_CANCEL;
      }
      bool escape = msg.message == WM_KEYDOWN && msg.wParam == WPARAM(VK_ESCAPE);
      if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
        key_state = DWORD(msg.wParam & (MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON));
        if (msg.message == WM_LBUTTONUP) key_state &= ~DWORD(MK_LBUTTON);
      } else if (!escape && msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        continue;
      }
      answer = source->QueryContinueDrag(escape, key_state);
    } else {
      if (std::string(norv::platform::display::current().name()) != "headless") {
        // Outside the process's windows the desktop has the pointer: its moves and the button's
        // release are read from there while nothing else comes.
        POINT pointer{};
        bool down = true;
        if (!drag.outside_pointer(&pointer, &down)) {
          WaitMessage();
          continue;
        }
        if (pointer.x == at.x && pointer.y == at.y && down) {
          MsgWaitForMultipleObjects(0, nullptr, FALSE, norv::platform::ole::kOutsidePollMs, QS_ALLINPUT);
          continue;
        }
        norv::platform::user::set_cursor_position(pointer);
        if (!down) key_state &= ~DWORD(MK_LBUTTON);
        answer = source->QueryContinueDrag(FALSE, key_state);
      } else {
        // On the headless desktop only a test's idle hook brings more input; without it the
        // button counts as released.
        if (norv::platform::user::run_idle_hook() && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
          norv::platform::user::idle_hook_answered();
          continue;
        }
        key_state &= ~DWORD(MK_LBUTTON);
        answer = source->QueryContinueDrag(FALSE, key_state);
      }
    }
    GetCursorPos(&at);
    if (answer == DRAGDROP_S_DROP) {
      *effect = drag.drop(at, key_state);
      return DRAGDROP_S_DROP;
    }
    if (answer == DRAGDROP_S_CANCEL || FAILED(answer)) {
      drag.leave();
      return DRAGDROP_S_CANCEL;
    }
    shown = drag.move(at, key_state);
    source->GiveFeedback(shown);
  }
}
