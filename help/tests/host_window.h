// A host's window for the help server's tests: its procedure records the picon messages it
// gets (names copied while they are valid) and any link message that reaches it.
#pragma once

#include <string>
#include <vector>

#include "help/help_messages.h"
#include "win/user.h"

namespace help::test {

inline std::vector<std::string>& HostMessages() {
  static std::vector<std::string> messages;
  return messages;
}

inline LRESULT HostWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == HSM_PICONCLICK || message == HSM_PICONDBLCLK) {
    HostMessages().push_back((message == HSM_PICONCLICK ? "click " : "double ") +
                             std::string(reinterpret_cast<const char*>(lparam)));
    return 0;
  }
  if (message == HSM_SHOWPAGE) HostMessages().emplace_back("showpage");
  return DefWindowProcA(window, message, wparam, lparam);
}

// A window of that procedure, 640 x 480 (null when it cannot be made); the record starts empty.
inline HWND MakeHostWindow() {
  HostMessages().clear();
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = HostWindowProcedure;
  windowClass.lpszClassName = "HelpTestHost";
  RegisterClassA(&windowClass);
  return CreateWindowA("HelpTestHost", "", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace help::test
