// The keys of the control window and the questions the control asks before it throws work away.
#include <string>

#include "capture/discard_question.h"
#include "capture/key_table.h"
#include "ctlkit/message_box.h"
#include "fotrix/fotrix_errors.h"
#include "olecontrol/module_state.h"
#include "server/fotrix_ctrl.h"
#include "server/fotrix_module.h"
#include "view/control_palette.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/message.h"
#include "win/memory.h"
#include "win/user.h"

namespace fotrix {
namespace {

// Turns key presses into control actions, runs the full-screen picture window and asks the user
// before a picture is lost. DecideKey, DecideDiscard and DecideUnsavedPicture make the choices
// from a snapshot of the control's state, and the methods here carry them out. Questions reach
// ShowQuestion between PreModalDialog and PostModalDialog, with their texts taken from the
// resource library. The flag full_screen_waiting_ links ShowPictureAndWait, which sets it, with
// HandleKey and HideFullScreen, which end the wait.
std::string ResourceText(UINT id) {
  ResourceLibrary* resources = ModuleResources();
  const char* text = resources != nullptr ? resources->LoadText(id) : nullptr;
  return text != nullptr ? text : "";
}

// Shows the question in the library's message box at the cursor; 0 when no box can be made.
long ShowQuestion(const std::string& text, DWORD flags, const std::vector<std::pair<long, std::string>>& buttons) {
  ComRef<INorvMessageBox> box;
  // COM must already be initialised on the calling thread, or no box is made and the answer is 0.
  if (FAILED(CoCreateInstance(CLSID_NorvMessageDialog, nullptr, CLSCTX_INPROC_SERVER, IID_INorvMessageBox,
                              reinterpret_cast<void**>(box.put()))) ||
      !box)
    return 0;
  // A label missing from the resource library arrives as empty text and is skipped, so that button
  // is left as the box has it.
  for (const auto& [kind, label] : buttons)
    if (!label.empty()) box->SetButton(kind, label.c_str());
  // The text goes in as an argument, not as the format, so a percent sign in it is shown as it
  // stands.
  box->Printf("%s", text.c_str());
  POINT cursor{};
  GetCursorPos(&cursor);
  long pressed = 0;
  if (FAILED(box->Show(cursor.x, cursor.y, flags, &pressed))) return 0;
  return pressed;
}

}  // namespace

// ---- The full-screen picture window ---------------------------------------------------------

FullScreenPictureWindow& FotrixCtrl::FullScreen() {
  // Made on first use and then kept, so the returned reference holds for as long as full_screen_
  // does.
  if (!full_screen_) full_screen_ = std::make_unique<FullScreenPictureWindow>(ModuleResources(), GetControlPalette());
  return *full_screen_;
}

// The object can exist without a window, so the handle is tested before Windows is asked about it.
bool FotrixCtrl::FullScreenVisible() const {
  return full_screen_ && full_screen_->window() != nullptr && ::IsWindowVisible(full_screen_->window());
}

// Ends the wait even when there is no window to hide, and takes back the topmost place
// ShowPictureAndWait gave.
void FotrixCtrl::HideFullScreen() {
  full_screen_waiting_ = false;
  if (!full_screen_ || full_screen_->window() == nullptr) return;
  // ShowPicture was told the UI state at opening time; the state may have changed since, so it is
  // passed again before the window is hidden.
  full_screen_->SetRestoreUi(UIShown());
  ::ShowWindow(full_screen_->window(), SW_HIDE);
  ::SetWindowPos(full_screen_->window(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

// Does not block: it shows the picture, sets the waiting flag and returns, and the next key that
// reaches HandleKey hides the window. FALSE means that the picture is not a bitmap or could not be
// shown, and the flag is then left as it was.
BOOL FotrixCtrl::ShowPictureAndWait() {
  if (picture_.GetType() != PICTYPE_BITMAP) return FALSE;
  FullScreenPictureWindow& window = FullScreen();
  if (!window.ShowPicture(picture_.m_pPict.get(), final_width_, final_height_, UIShown())) return FALSE;
  ::SetWindowPos(window.window(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
  SetForegroundWindow(window.window());
  full_screen_waiting_ = true;
  return TRUE;
}

// ---- Keys -------------------------------------------------------------------------------------

bool FotrixCtrl::HandleKey(UINT key) {
  // While the full-screen window is visible every key is swallowed, but a key closes it just when
  // ShowPictureAndWait opened it.
  if (FullScreenVisible()) {
    if (full_screen_waiting_) HideFullScreen();
    return true;
  }
  if (AmbientUIDead()) return false;
  KeyState state;
  // The high bit says that the key is down now; the other bits of the result are masked out.
  state.control = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
  state.ui_shown = UIShown();
  state.busy = busy_ != FALSE;
  state.pad_busy = pad_busy_ != FALSE;
  const KeyDecision decision = DecideKey(key, state);
  switch (decision.action) {
    case KeyAction::None: break;
    case KeyAction::UserAbort: UserAbort(); break;
    case KeyAction::Snap: Snap(); break;
    case KeyAction::CopyToClipboard: CopyToClipboard(); break;
    case KeyAction::ShowAdjustPage: Ui().ShowAdjustPage(); break;
    case KeyAction::ShowSetupPage: Ui().ShowSetupPage(); break;
    case KeyAction::ApplyAndProcess: Ui().ApplyAndProcess(); break;
    case KeyAction::Preview: Preview(); break;
    case KeyAction::ResetAdjustments: Ui().ResetAdjustments(); break;
    case KeyAction::SaveCommand: SaveCommand(); break;
    case KeyAction::SaveSetupCommand: Ui().SaveSetupCommand(); break;
    case KeyAction::ToggleTermination: SetTermination(GetTermination() == 0 ? 1 : 0); break;
    case KeyAction::LaunchHelp: Ui().LaunchHelp(); break;
  }
  // A key that was not used restarts the preview timeout; a handled one leaves that to its action.
  if (!decision.handled) RearmPreviewTimeout();
  return decision.handled;
}

// ---- Questions --------------------------------------------------------------------------------

long FotrixCtrl::AskUser(const std::string& text, DWORD flags) {
  // The empty button list keeps the box's own labels. An answer of 0 means that no box could be
  // shown.
  PreModalDialog();
  const long answer = ShowQuestion(text, flags, {});
  PostModalDialog();
  return answer;
}

void FotrixCtrl::OpenSnapPad() {
  if (PadOpen()) return;
  // In this state the user gets a message instead of a pad.
  if (IsAvi()) {
    AskUser(ResourceText(377), 1);
    return;
  }
  CreateAndOpenPad();
}

namespace {

// The returned callable holds the control by reference and must not outlive it. Each call shows
// one question with up to three labelled buttons and hands back the raw answer, 0 when the box
// failed.
Ask AskWith(FotrixCtrl& control) {
  return [&control](const Question& question) {
    control.PreModalDialog();
    const long answer = ShowQuestion(ResourceText(question.text), kQuestionButtons,
                                     {{kAnswerFirst, ResourceText(question.buttons[0])},
                                      {kAnswerSecond, ResourceText(question.buttons[1])},
                                      {kAnswerCancel, ResourceText(question.buttons[2])}});
    control.PostModalDialog();
    return answer;
  };
}

}  // namespace

BOOL FotrixCtrl::ConfirmDiscard(int kind) {
  DiscardSituation situation;
  situation.kind = kind;
  situation.automatic_snap_mode = automatic_snap_mode_;
  situation.raw_data_present = RawDataPresent();
  situation.movie_state = movie_state_;
  situation.has_viewer = Ui().HasViewer();
  // The viewer is asked about its picture just when there is one; without a viewer the picture
  // counts as not saved.
  situation.viewer_saved = situation.has_viewer && Ui().ViewerPictureSaved();
  const Decision decision = DecideDiscard(situation, AskWith(*this));
  // The steps run in the order the decision lists them, after all its questions have been
  // answered.
  for (DiscardStep step : decision.steps) {
    switch (step) {
      case DiscardStep::ApplyViewerPicture: Ui().ApplyViewerPicture(); break;
      case DiscardStep::Save: SaveCommand(); break;
      case DiscardStep::MarkViewerSaved: Ui().SetViewerPictureSaved(true); break;
      case DiscardStep::CloseViewer: Ui().CloseViewer(); break;
      case DiscardStep::Abort: Abort(); break;
      case DiscardStep::ClosePad: ClosePad(); break;
    }
  }
  return decision.go_on ? TRUE : FALSE;
}

// TRUE means that the caller may go on. No question is put when there is no frame, viewer or raw
// data, or when the viewer's picture is saved. Otherwise the first button alone gives TRUE, so
// cancelling, or a box that could not be shown, counts as a refusal.
BOOL FotrixCtrl::VerifyPicSaved() {
  if (!frame_ || !Ui().HasViewer() || !RawDataPresent() || Ui().ViewerPictureSaved()) return TRUE;
  PreModalDialog();
  const long answer = ShowQuestion(ResourceText(23), kAnswerFirst | kAnswerCancel,
                                   {{kAnswerFirst, ResourceText(122)}, {kAnswerCancel, ResourceText(121)}});
  PostModalDialog();
  return answer == kAnswerFirst ? TRUE : FALSE;
}

// Looks at the raw data and the movie state but not at the viewer, so saving and aborting are the
// steps it carries out.
BOOL FotrixCtrl::ConfirmUnsavedPicture() {
  const Decision decision = DecideUnsavedPicture(RawDataPresent(), movie_state_, AskWith(*this));
  for (DiscardStep step : decision.steps) {
    if (step == DiscardStep::Save) SaveCommand();
    if (step == DiscardStep::Abort) Abort();
  }
  return decision.go_on ? TRUE : FALSE;
}

// ---- Errors -----------------------------------------------------------------------------------

void FotrixCtrl::RaiseLastError() {
  char* text = nullptr;
  // GetLastError has to be read before another system call can replace the code. The system
  // allocates the text, which is why it is released with LocalFree; with no text the error is
  // fired with an empty description.
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, GetLastError(),
                 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  const std::string description = text != nullptr ? text : "";
  if (text != nullptr) LocalFree(text);
  FireError(FTX_CTL_E_SYSTEM, description);
}

}  // namespace fotrix
