// Drags over the drop targets: those that come from outside (tests on the headless desktop) and
// DoDragDrop's own loop. Each moves from target to target with enter, over, leave and drop.
#include <mutex>

#include "display/display.h"
#include "display/window_host.h"
#include "kernel/files/path_map.h"
#include "norv/desktop_test.h"
#include "ole/drag_drop.h"
#include "user/idle_loop.h"
#include "user/message_queue.h"

namespace norv::platform::ole {
namespace {

constexpr DWORD kAnyEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

// One drag: its data, what the source allows, and the target under the pointer.
class Drag {
 public:
  Drag(IDataObject* data, DWORD allowed) : data_(data), allowed_(allowed) { data_->AddRef(); }
  ~Drag() {
    leave();
    data_->Release();
  }
  Drag(const Drag&) = delete;
  Drag& operator=(const Drag&) = delete;

  DWORD move(POINT screen, DWORD key_state) {
    HWND window = nullptr;
    IDropTarget* under = target_at(screen, &window);
    DWORD effect = allowed_;
    if (under != nullptr && window == window_) {
      under->Release();
      if (FAILED(target_->DragOver(key_state, POINTL{screen.x, screen.y}, &effect))) effect = DROPEFFECT_NONE;
      return effect & allowed_;
    }
    leave();
    if (under == nullptr) return DROPEFFECT_NONE;
    target_ = under;
    window_ = window;
    if (FAILED(target_->DragEnter(data_, key_state, POINTL{screen.x, screen.y}, &effect))) effect = DROPEFFECT_NONE;
    return effect & allowed_;
  }
  IDataObject* data() const { return data_; }
  DWORD drop(POINT screen, DWORD key_state) {
    move(screen, key_state);
    if (target_ == nullptr) return DROPEFFECT_NONE;
    DWORD effect = allowed_;
    HRESULT hr = target_->Drop(data_, key_state, POINTL{screen.x, screen.y}, &effect);
    target_->Release();
    target_ = nullptr;
    window_ = nullptr;
    return SUCCEEDED(hr) ? effect & allowed_ : DROPEFFECT_NONE;
  }
  void leave() {
    if (target_ == nullptr) return;
    target_->DragLeave();
    target_->Release();
    target_ = nullptr;
    window_ = nullptr;
  }

 private:
  IDataObject* data_;
  DWORD allowed_;
  IDropTarget* target_ = nullptr;
  HWND window_ = nullptr;
};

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

void desktop_drag_position(POINT screen, std::function<void(DWORD effect)> answered) {
  ole::later([screen, answered = std::move(answered)] {
    DWORD effect = DROPEFFECT_NONE;
    {
      std::lock_guard guard(ole::outside_lock());
      auto& drag = ole::outside();
      if (!drag) {
        IDataObject* data = ole::make_file_data({});
        drag = std::make_unique<Drag>(data, ole::kAnyEffect);
        data->Release();
      }
      effect = drag->move(screen, MK_LBUTTON);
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
  Drag drag(data, allowed);
  POINT at{};
  GetCursorPos(&at);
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
        WaitMessage();
        continue;
      }
      // On the headless desktop only a test's idle hook brings more input; without it the
      // button counts as released.
      if (norv::platform::user::run_idle_hook() && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        norv::platform::user::idle_hook_answered();
        continue;
      }
      key_state &= ~DWORD(MK_LBUTTON);
      answer = source->QueryContinueDrag(FALSE, key_state);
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
