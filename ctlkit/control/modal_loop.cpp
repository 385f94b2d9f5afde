// The modal popups' message loop.
#include "control/modal_loop.h"

namespace ctlkit {

// Pumps messages for a popup until done is set, keep_going declines or retrieval stops; done is a
// reference, so handlers run by DispatchMessageA can end the loop.
void RunModalLoop(const bool& done, const std::function<void()>& before_wait,
                  const std::function<bool(const MSG&)>& keep_going) {
  MSG msg{};
  while (!done) {
    if (before_wait) before_wait();
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(int(msg.wParam));
      return;
    }
    if (got < 0) return;
    const bool more = !keep_going || keep_going(msg);
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    if (!more) return;
  }
}

}  // namespace ctlkit
