/*
 * Answers the chooser hook's questions from the program and the playback. Repeat, warnings, help
 * folder, log and support address come from the program, while depth and grades come from the
 * playback, with 0 as the answer when there is none. Both log methods save under the program's log
 * lock.
 */
#include "chooser/player_chooser_model.h"

#include <mutex>

#include "program/player_program.h"
#include "tellarion/settings_keys.h"
#include "tellarion/show_playback.h"

namespace tellarionplayer {

std::string HelpFolderWithSeparator(const std::string& folder) {
  std::string out = folder;
  if (!out.empty() && out.front() == '"') out.erase(0, 1);
  if (!out.empty() && out.back() == '"') out.pop_back();
  if (out.empty() || (out.back() != '\\' && out.back() != '/')) out += '\\';
  return out;
}

bool PlayerChooserModel::Repeat() { return program_.repeat(); }
void PlayerChooserModel::SetRepeat(bool on) { program_.set_repeat(on); }

int PlayerChooserModel::DepthChoice() { return playback_ != nullptr ? playback_->depth_choice() : 0; }

void PlayerChooserModel::SetDepthChoice(int choice) {
  if (playback_ != nullptr) playback_->SetDepthChoice(choice);
}

int PlayerChooserModel::Grade(int mode) { return playback_ != nullptr ? playback_->ModeGrade(mode) : 0; }

bool PlayerChooserModel::AcceptPlayMode(int mode) { return program_.ReportPlayModeWarnings(mode, true); }

std::string PlayerChooserModel::HelpFolder() { return HelpFolderWithSeparator(program_.help_folder()); }

void PlayerChooserModel::SaveLogWithoutErrorSubject() {
  std::lock_guard lock(program_.log_lock());
  // OpenHelp stores this key when it saves; removing it first keeps that subject out of this log.
  program_.log().RemoveKey(tellarion::keys::kLogErrorSubject);
  program_.log().Save();
}

void PlayerChooserModel::SaveLog() {
  std::lock_guard lock(program_.log_lock());
  program_.log().Save();
}

std::string PlayerChooserModel::SupportAddress() {
  std::string address;
  if (!program_.settings().GetString(kSupportAddressKey, &address) || address.empty()) return kDefaultSupportAddress;
  return address;
}

}  // namespace tellarionplayer
