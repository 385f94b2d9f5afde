/*
 * Runs a modal dialog and connects its window messages to one frame object. RunModal hands the
 * frame over as the start parameter; OnInitialise records it in g_current, where the static
 * DialogProc finds it for later messages. A button click does not close the dialog directly: it is
 * posted as a WM_COMMAND, and accept and cancel then reach End. The window handle is set from
 * OnInitialise until End, and the timer and the clicks do nothing without it.
 */
#include "dialog/options_dialog.h"

#include <atomic>
#include <cstring>

#include "win/errors.h"
#include "win/module.h"
#include "win/user_dialog.h"

namespace pixoptions {
namespace {

std::atomic<PixOptionsDialog*> g_current{nullptr};

}  // namespace

PixOptionsDialog::PixOptionsDialog(DialogSteps& steps) : steps_(steps) {
  CreateMainPanel();
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i].set_role(SinkRole::kDialogButton);
    // Ids count from 1, so accept is 1 and cancel is 2; OnControlEvent relies on these numbers.
    buttons_[i].set_id(static_cast<long>(i + 1));
    buttons_[i].set_owner(this);
    buttons_[i].CreateButton();
  }
}

PixOptionsDialog::~PixOptionsDialog() {
  StopTimer();
  PixOptionsDialog* self = this;
  // Clears the pointer only if it is this frame, so destroying an idle frame leaves a running one
  // in place.
  g_current.compare_exchange_strong(self, nullptr);
  // The buttons point to the main panel's holder, so their controls are released before it is
  // destroyed.
  for (auto& button : buttons_) button.ReleaseControl();
  main_.reset();
}

PixOptionsDialog* PixOptionsDialog::Current() { return g_current.load(); }

void PixOptionsDialog::CreateMainPanel() {
  auto holder = std::make_unique<PixOptionsPanelHolder>();
  if (SUCCEEDED(holder->CreatePanel())) main_ = std::move(holder);
}

INT_PTR PixOptionsDialog::RunModal(HWND owner, LONG width, LONG height) {
  width_ = width;
  height_ = height;
  // A second try, for when the constructor could not make the panel.
  if (!main_) CreateMainPanel();
  if (!main_) return E_FAIL;
  // Bit 2 adds cancel and bit 1 adds accept; the starting value 3 adds both.
  if (button_flags_ & 2) main_->AddControl(cancel_button());
  if (button_flags_ & 1) main_->AddControl(accept_button());
  const std::vector<BYTE> dialog_template = BuildTemplate();
  return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(dialog_template.data()),
                                 owner, &PixOptionsDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

std::vector<BYTE> PixOptionsDialog::BuildTemplate() const {
  std::vector<BYTE> buffer(kTemplateBytes, 0);
  DLGTEMPLATE head{};
  head.style = kTemplateStyle;
  head.dwExtendedStyle = 0;
  head.cdit = 0;
  head.x = 0;
  head.y = 0;
  const LONG units = GetDialogBaseUnits();
  // The low word is the base width and the high word the base height; a zero becomes 1 to keep the
  // divisions below valid.
  const LONG unit_x = LOWORD(units) != 0 ? LOWORD(units) : 1;
  const LONG unit_y = HIWORD(units) != 0 ? HIWORD(units) : 1;
  // Template units are a quarter of the base width and an eighth of the base height. With a base
  // of 8 by 16, 640 by 480 pixels become 320 by 240 units.
  head.cx = static_cast<short>(width_ * 4 / unit_x);
  head.cy = static_cast<short>(height_ * 8 / unit_y);
  std::memcpy(buffer.data(), &head, sizeof head);
  // Then an empty menu, class and title (one empty wide string each), a point size of 10 and
  // an empty face name; without DS_SETFONT the last two are not read.
  std::size_t at = sizeof head + 3 * sizeof(WORD);
  const WORD point_size = 10;
  std::memcpy(buffer.data() + at, &point_size, sizeof point_size);
  return buffer;
}

INT_PTR PixOptionsDialog::DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      if (auto* frame = reinterpret_cast<PixOptionsDialog*>(lparam)) frame->OnInitialise(dialog);
      break;
    case WM_COMMAND: {
      PixOptionsDialog* frame = g_current.load();
      switch (LOWORD(wparam)) {
        case kCommandEnter:
          // Enter does not accept the dialog; it just takes the focus back from whatever has it.
          if (GetFocus() != dialog) SetFocus(dialog);
          break;
        case kCommandCancel:
          if (frame != nullptr) frame->End(1); else EndDialog(dialog, 1);
          break;
        case kCommandAccept:
          if (frame != nullptr) frame->End(0); else EndDialog(dialog, 0);
          break;
        default:
          break;
      }
      break;
    }
    case WM_TIMER:
      if (PixOptionsDialog* frame = g_current.load()) frame->OnTimer();
      break;
    default:
      break;
  }
  return 0;
}

void PixOptionsDialog::OnInitialise(HWND dialog) {
  // Stored before the steps below, so a command or timer message handled while they run already
  // finds this frame.
  g_current.store(this);
  window_ = dialog;
  CreateControls();
  if (main_ && main_->panel_interface() != nullptr) main_->panel_interface()->PutInWindow(dialog, panel_path_.c_str());
  OnInitDialog();
  InitToggles();
  RECT window_rect{};
  RECT panel_rect{};
  GetWindowRect(dialog, &window_rect);
  // With a failed or empty rectangle the window keeps the size from the template.
  if (main_ && main_->control() != nullptr && SUCCEEDED(main_->control()->GetRect(&panel_rect)) &&
      panel_rect.right > panel_rect.left && panel_rect.bottom > panel_rect.top) {
    SetWindowPos(dialog, HWND_TOPMOST, window_rect.left, window_rect.top, panel_rect.right - panel_rect.left,
                 panel_rect.bottom - panel_rect.top, SWP_SHOWWINDOW);
  }
}

void PixOptionsDialog::End(INT_PTR result) {
  HWND dialog = window_;
  // Cleared before EndDialog, so a late click is swallowed and StartTimer no longer sets a timer.
  window_ = nullptr;
  PixOptionsDialog* self = this;
  g_current.compare_exchange_strong(self, nullptr);
  EndDialog(dialog, result);
}

void PixOptionsDialog::StartTimer(UINT_PTR id, UINT period) {
  timer_id_ = id;
  // No callback is given, so the ticks arrive as WM_TIMER in DialogProc.
  timer_running_ = window_ != nullptr && SetTimer(window_, id, period, nullptr) != 0;
}

void PixOptionsDialog::StopTimer() {
  if (timer_running_ && window_ != nullptr) KillTimer(window_, timer_id_);
  timer_running_ = false;
  timer_id_ = 0;
}

void PixOptionsDialog::FitToPanel() {
  if (!main_ || main_->control() == nullptr || main_->panel_interface() == nullptr) return;
  RECT rect{};
  main_->control()->GetRect(&rect);
  RECT caption{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  main_->panel_interface()->SetPanelValue(ctlkit::kPanelValueCaptionRect, 0, &caption);
}

HRESULT PixOptionsDialog::OnControlEvent(SinkEvent event, PixOptionsControlSink& holder, INorvControl*) {
  if (event != SinkEvent::kClick) return E_NOTIMPL;
  // A click after End counts as handled but posts nothing.
  if (window_ == nullptr) return S_OK;
  // Id 1 becomes 1125 and id 2 becomes 2. Ids 3 to 5 are posted as they are, and DialogProc
  // ignores them.
  WPARAM command = kCommandAccept;
  if (holder.id() == 2) command = kCommandCancel;
  else if (holder.id() >= 3 && holder.id() <= 5) command = static_cast<WPARAM>(holder.id());
  // Posted rather than sent, so the control's click call returns before the dialog begins to
  // close.
  PostMessageA(window_, WM_COMMAND, command, 0);
  return S_OK;
}

}  // namespace pixoptions
