// The property setters behind the panels, and the operations the panel sink asks of concerns
// that are built elsewhere; until those exist, each of these does the part it can by itself.
#include "ctlkit/control.h"
#include "program/package_panel.h"
#include "program/tellarion_program.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {

// Loop and loop-the-background-sound belong to the show as a whole; every other property goes to
// the storyboard's selected item, or to the show when none is selected. The show counts as
// changed only when the value reached an item or the show's own record.
template <typename Setter>
bool TellarionProgram::StoreProperty(int id, Setter set) {
  const bool show_wide = id == property::kLoop || id == property::kLoopBackgroundAudio;
  if (!show_wide && storyboard_ != nullptr && storyboard_->HasSelection()) {
    ShowObject* item = show()->GetObject(storyboard_->SelectedIndex());
    if (item == nullptr) return false;
    set_show_modified(true);
    return set(*item);
  }
  ShowObject* whole = show()->GetShowObject();
  if (whole == nullptr) return false;
  set_show_modified(true);
  return set(*whole);
}

bool TellarionProgram::SetCurrentBoolProperty(int id, bool value) {
  return StoreProperty(id, [&](ShowObject& o) { return o.SetBoolProperty(id, value); });
}

bool TellarionProgram::SetCurrentLongProperty(int id, std::int32_t value) {
  return StoreProperty(id, [&](ShowObject& o) { return o.SetLongProperty(id, value); });
}

bool TellarionProgram::SetCurrentDoubleProperty(int id, double value) {
  return StoreProperty(id, [&](ShowObject& o) { return o.SetDoubleProperty(id, value); });
}

bool TellarionProgram::SetCurrentStringProperty(int id, const char* text) {
  return StoreProperty(id, [&](ShowObject& o) { return o.SetStringProperty(id, text); });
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

void TellarionProgram::RestoreMainWindow() {
  if (main_hwnd() != nullptr) ShowWindow(main_hwnd(), SW_RESTORE);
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
