// The options dialog's frame: a modal dialog made from a template built in memory, whose client
// area is the main panel, with the accept and cancel buttons and the poll timer. At most one
// runs in a process at a time.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "controls/control_sink.h"
#include "win/user.h"

namespace pixoptions {

// The steps the frame runs at their moments; the options object supplies them.
class DialogSteps {
 public:
  virtual void CreateControls() = 0;
  virtual void OnInitDialog() = 0;
  virtual void InitToggles() = 0;
  virtual void OnTimer() = 0;

 protected:
  ~DialogSteps() = default;
};

// WM_COMMAND ids: Enter, Esc (and the cancel button), the accept button.
inline constexpr WORD kCommandEnter = 1;
inline constexpr WORD kCommandCancel = 2;
inline constexpr WORD kCommandAccept = 1125;

inline constexpr std::size_t kTemplateBytes = 1584;
inline constexpr DWORD kTemplateStyle = 0x80000A02;  // popup, centred, set foreground, system modal

class PixOptionsDialog : public SinkOwner {
 public:
  explicit PixOptionsDialog(DialogSteps& steps);
  ~PixOptionsDialog();
  PixOptionsDialog(const PixOptionsDialog&) = delete;
  PixOptionsDialog& operator=(const PixOptionsDialog&) = delete;

  // The dialog's answer: 0 accepted, 1 cancelled, -1 when Windows cannot make it, E_FAIL
  // without a main panel.
  INT_PTR RunModal(HWND owner, LONG width, LONG height);
  std::vector<BYTE> BuildTemplate() const;

  void StartTimer(UINT_PTR id, UINT period);
  void StopTimer();
  // The main panel's rectangle, from (0, 0), becomes its caption rectangle.
  void FitToPanel();

  HRESULT OnControlEvent(SinkEvent event, PixOptionsControlSink& holder, INorvControl* control) override;

  PixOptionsPanelHolder* main_panel() { return main_.get(); }
  HWND window() const { return window_; }
  void set_panel_path(const std::string& path) { panel_path_ = path; }
  const std::string& panel_path() const { return panel_path_; }
  bool timer_running() const { return timer_running_; }
  PixOptionsControlSink& accept_button() { return buttons_[0]; }
  PixOptionsControlSink& cancel_button() { return buttons_[1]; }

  // The dialog running in this process, or null.
  static PixOptionsDialog* Current();

  // The dialog's steps at their moments, carried out by the options object: the controls are
  // made before the main panel file is put into the window, filled after it, the toggles marked
  // right after that, and the poll timer's ticks go to OnTimer.
  void CreateControls() { steps_.CreateControls(); }
  void OnInitDialog() { steps_.OnInitDialog(); }
  void InitToggles() { steps_.InitToggles(); }
  void OnTimer() { steps_.OnTimer(); }

 private:
  static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  void CreateMainPanel();
  void OnInitialise(HWND dialog);
  void End(INT_PTR result);

  DialogSteps& steps_;
  HWND window_ = nullptr;
  std::unique_ptr<PixOptionsPanelHolder> main_;
  std::string panel_path_;
  LONG width_ = 0;
  LONG height_ = 0;
  DWORD button_flags_ = 3;
  bool timer_running_ = false;
  UINT_PTR timer_id_ = 0;
  std::array<PixOptionsControlSink, 5> buttons_;
};

}  // namespace pixoptions
