// The property setters behind the panels, and the operations the panel sink asks of concerns
// that are built elsewhere; until those exist, each of these does the part it can by itself.
#include "ctlkit/control.h"
#include "program/package_panel.h"
#include "mainwindow/tellarion_window.h"
#include "program/tellarion_program.h"
#include "tellarion/show_object.h"
#include "tellarion/show_playback.h"
#include "tellarion/tellarion_show.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {

// Loop and loop-the-background-sound belong to the show as a whole; every other property goes to
// the storyboard's selected item, or to the show when none is selected. The show counts as
// changed only when the value reached an item or the show's own record.
template <typename ItemSetter, typename ShowSetter>
bool TellarionProgram::StoreProperty(int id, ItemSetter set_item, ShowSetter set_show) {
  const bool show_wide = id == property::kLoop || id == property::kLoopBackgroundAudio;
  if (!show_wide && storyboard_ != nullptr && storyboard_->HasSelection()) {
    const int index = storyboard_->SelectedIndex();
    if (show()->GetObject(index) == nullptr) return false;
    set_show_modified(true);
    return set_item(index);
  }
  ShowObject* whole = show()->GetShowObject();
  if (whole == nullptr) return false;
  set_show_modified(true);
  return set_show(*whole);
}

bool TellarionProgram::SetCurrentBoolProperty(int id, bool value) {
  return StoreProperty(
      id, [&](int index) { return show()->SetObjectBoolProperty(index, id, value); },
      [&](ShowObject& o) { return o.SetBoolProperty(id, value); });
}

bool TellarionProgram::SetCurrentLongProperty(int id, std::int32_t value) {
  return StoreProperty(
      id, [&](int index) { return show()->SetObjectLongProperty(index, id, value); },
      [&](ShowObject& o) { return o.SetLongProperty(id, value); });
}

bool TellarionProgram::SetCurrentDoubleProperty(int id, double value) {
  return StoreProperty(
      id, [&](int index) { return show()->SetObjectDoubleProperty(index, id, value); },
      [&](ShowObject& o) { return o.SetDoubleProperty(id, value); });
}

bool TellarionProgram::SetCurrentStringProperty(int id, const char* text) {
  // The show's string setter also marks the show itself changed, which a panel edit never did.
  return StoreProperty(
      id, [&](int index) { return show()->GetObject(index)->SetStringProperty(id, text); },
      [&](ShowObject& o) { return o.SetStringProperty(id, text); });
}

int TellarionProgram::ModeRanking(int mode) { return playback_ != nullptr ? playback_->ModeGrade(mode) : 0; }

int TellarionProgram::GetBestModeDepth() {
  if (playback_ == nullptr || !playback_->engine_started()) return -1;
  for (const auto& [mode, bits] : {std::pair{2, 16}, std::pair{1, 15}, std::pair{0, 8}})
    if (ModeRanking(mode) != 0) return bits;
  return -1;
}

void TellarionProgram::SetDepthChoice(int mode) {
  if (playback_ != nullptr) playback_->SetDepthChoice(mode);
}

int TellarionProgram::DepthChoice() { return playback_ != nullptr ? playback_->depth_choice() : 2; }

bool TellarionProgram::GetMasterAudio(double* volume, double* balance) {
  return playback_ != nullptr && playback_->GetMasterAudio(volume, balance);
}

bool TellarionProgram::SetMasterAudio(double volume, double balance) {
  return playback_ != nullptr && playback_->SetMasterAudio(volume, balance);
}

void TellarionProgram::StartAndInitializeEngine() { StartEngine(); }

void TellarionProgram::MinimizeMainWindow() {
  if (main_hwnd() != nullptr) ShowWindow(main_hwnd(), SW_MINIMIZE);
}

void TellarionProgram::InitPlayMode() {
  const HRESULT result = playback_ != nullptr ? playback_->EnterPlayMode() : E_FAIL;
  if (show() == nullptr) return;
  show()->SetLastResult(result);
  show()->SetInPlayMode(result == S_OK);
}

// Restored as though its corner had been clicked, so it comes back active; the mouse goes back
// where it was. A button-down that reaches the default procedure starts the modal sizing loop,
// which lasts until the button is let go: it is sent only while the button is really held, so
// that the loop ends with the user's release instead of waiting for one that never comes.
void TellarionProgram::RestoreMainWindow() {
  HWND main = main_hwnd();
  if (main == nullptr) return;
  SendMessageA(main, WM_SYSCOMMAND, SC_RESTORE, 0);
  POINT mouse{};
  GetCursorPos(&mouse);
  RECT place{};
  GetWindowRect(main, &place);
  SetCursorPos(place.left, place.top);
  const LPARAM corner = MAKELPARAM(place.left, place.top);
  if ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0) SendMessageA(main, WM_NCLBUTTONDOWN, HTTOPLEFT, corner);
  SendMessageA(main, WM_NCLBUTTONUP, HTTOPLEFT, corner);
  SendMessageA(main, WM_LBUTTONUP, 0, corner);
  SetCursorPos(mouse.x, mouse.y);
  if (window() != nullptr) window()->SetFlag(false);
}

void TellarionProgram::PackagePanelChanged() {
  if (auto* panel = static_cast<PackageShowPanel*>(package_panel.get()); panel != nullptr) panel->Initialize();
}

bool TellarionProgram::ShowPackagePanel() {
  if (package_panel == nullptr) {
    auto panel = std::make_unique<PackageShowPanel>(this);
    panel->Initialize();
    package_panel = std::move(panel);
  }
  return static_cast<PackageShowPanel*>(package_panel.get())->Create();
}

}  // namespace tellarion::app
