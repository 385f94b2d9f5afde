// The chooser's controls bound to the player: the program's repeat flag, the engine's grades and
// depth choice, the play-mode warnings, and the help folder, log and support address that the
// Information panel's buttons use.
#pragma once

#include <string>

#include "chooser/chooser_hook.h"

namespace tellarion {
class ShowPlayback;
}

namespace tellarionplayer {

class TellarionPlayerProgram;

// The settings key of the support mailbox that the E-mail button passes on, and the mailbox used
// when the settings name none.
inline constexpr const char kSupportAddressKey[] = "Support Address";
inline constexpr const char kDefaultSupportAddress[] = "support@norv.example";

// A help folder as the program keeps it, made ready to put a file name after: a leading double
// quote skipped, a trailing one removed, a backslash added when missing.
std::string HelpFolderWithSeparator(const std::string& folder);

class PlayerChooserModel final : public ChooserModel {
 public:
  // `playback` may be null (no engine yet): every mode then grades 0.
  PlayerChooserModel(TellarionPlayerProgram& program, tellarion::ShowPlayback* playback)
      : program_(program), playback_(playback) {}

  bool Repeat() override;
  void SetRepeat(bool on) override;
  int DepthChoice() override;
  void SetDepthChoice(int choice) override;
  int Grade(int mode) override;
  bool AcceptPlayMode(int mode) override;
  std::string HelpFolder() override;
  void SaveLogWithoutErrorSubject() override;
  void SaveLog() override;
  std::string SupportAddress() override;

 private:
  TellarionPlayerProgram& program_;
  tellarion::ShowPlayback* playback_;
};

// Binds a model to the chooser's hook for as long as it lives.
class ScopedChooserModel {
 public:
  explicit ScopedChooserModel(ChooserModel* model) { BindChooserModel(model); }
  ~ScopedChooserModel() { BindChooserModel(nullptr); }
  ScopedChooserModel(const ScopedChooserModel&) = delete;
  ScopedChooserModel& operator=(const ScopedChooserModel&) = delete;
};

}  // namespace tellarionplayer
