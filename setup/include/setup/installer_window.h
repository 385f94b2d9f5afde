// The installer's window: the panel of the UI-controls library (created through COM, so the
// "ctlkit2" server must be registered) with its labels, buttons and check boxes laid out by
// "Setup.pnl" in the current folder, drawing the application's screen and passing the controls'
// clicks, the copy thread's messages and the title area's "X" and "_" to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "setup/installer_app.h"
#include "win/types.h"

namespace setup {

inline constexpr char kPanelWindowClass[] = "Panel Window";
inline constexpr char kInstallerWindowTitle[] = "Fotrix Video Snapshot Setup";
inline constexpr int kInstallerWindowWidth = 577;
inline constexpr int kInstallerWindowHeight = 437;

// A control by its text, where it lies on the screen, whether a click reaches it (a button or
// check box) and whether the page shows it.
struct PressableControl {
  std::string text;
  RECT screen;
  bool button = true;
  bool shown = true;
};

class InstallerWindow {
 public:
  ~InstallerWindow();
  InstallerWindow(const InstallerWindow&) = delete;
  InstallerWindow& operator=(const InstallerWindow&) = delete;

  // Registers the window class (once per process).
  static bool RegisterWindowClass(HINSTANCE instance);
  // Creates the window, not shown yet; null when a step of its creation failed (the disk
  // description, the panel, a control or the panel file), after that step's message.
  static std::unique_ptr<InstallerWindow> Create(SystemInstallerContext& context, InstallerStart start);
  void Show();

  HWND hwnd() const;
  InstallerApp& app();
  // The shown buttons and check boxes with their texts, for a driver that presses them.
  std::vector<PressableControl> Pressables() const;
  // Every control with its text as the page left it, shown or not, in the order the window adds
  // them.
  std::vector<PressableControl> Controls() const;
  // The text of the button that Tab and Enter moved the keyboard focus to ("" before any).
  std::string FocusedText() const;

  struct State;

 private:
  explicit InstallerWindow(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace setup
