// The player's install and uninstall program ("T98Unstager.exe"): its command line, the removal
// of the player, and the self-deletion that follows when no show is left. It works on the fixed
// layout: shows under <drive>:\NORV\CONTENT\SHOWS\, the player in <drive>:\Program
// Files\Norv\Wexlo\Tellarion, its help files in <drive>:\Program Files\Norv\Wexlo\Help.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace setup {

inline constexpr char kPlayerProgram[] = "T98Unstager.exe";
inline constexpr char kPlayerProgramCopy[] = "T98tmp.exe";

// One command: its letter (upper case; 0 for a line without one, which opens the removal
// dialog) and its argument, whose first character is upper case.
struct PlayerCommand {
  char letter = 0;
  std::string argument;
};
// The line after the program's name. nullopt for a line that asks for nothing this program does:
// no "/" first, or "/C", "/D", "/I" or "/M" without an argument.
std::optional<PlayerCommand> ParsePlayerCommand(std::string_view line);

// The suite's drive (upper case) from the "Uninstall" value of the suite's key, and whether the
// suite installed is the first release (its "Build" below 360).
std::optional<char> SuiteDrive();
bool IsFirstSuiteRelease();

// Deletes the player's files in `folder`: the first group alone, or with the second group and
// the help folder on the folder's drive.
enum class PlayerFiles { first_group, all_with_help };
void DeletePlayerFiles(const std::string& folder, PlayerFiles which);

// Removes the folder, then its parents, while they are empty (never a drive's root).
void RemoveFolderAndEmptyParents(const std::string& folder);

// /R: the player's settings, show-file registration, uninstall entry and shortcut go, its share
// of the system's runtime library is given back and its files in `own_folder` are deleted.
void RemovePlayer(const std::string& own_folder);

// Gives back what the install put into <system folder>\Norv for the suite: the engine files it
// counted there (and, for the first suite release, the engine it copied there). Each counted file
// whose maker's count this frees is unregistered and deleted, and the folder goes when empty. Nothing
// else lists those files, so the suite's removal calls this, or the file, its count and the
// registration the installer makes from the counts would outlive the suite.
void ReleaseSharedEngineFiles();

// Whether a show is left in a show folder of any fixed drive.
bool ShowsLeft();

// /D: deletes <folder>\T98Unstager.exe (retrying while the program that started this one ends),
// removes the folder and its empty parents, and schedules `own_path` for deletion at the next
// restart.
void FinishSelfDeletion(const std::string& folder, const std::string& own_path);

// /U: when no show is left, removes the player and starts a copy of this program in the
// temporary folder to delete it; true when that copy started (this program then ends).
bool UninstallWhenNoShowsLeft(const std::string& own_path);

// /I: installs the player that `own_folder` carries into `target`, unless a newer player is
// installed (then only the "Content" value is written, or the newer player is moved to
// `target`), keeping an older player's settings; the carried files are deleted either way.
void InstallPlayer(const std::string& target, const std::string& own_folder);
// /M: installs the player of `own_folder` into `target`, its help files taken from the help
// folder on the own folder's drive, which goes afterwards.
void MovePlayer(const std::string& target, const std::string& own_folder);

// Runs one command line of the program at `own_path` (a Windows path); the program's exit code.
int RunPlayerProgram(std::string_view line, const std::string& own_path);

}  // namespace setup
