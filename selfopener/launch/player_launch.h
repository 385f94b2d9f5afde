// What follows the unpacking: the player's installer, run and awaited, and the player started
// with the unpacked show.
#pragma once

#include <string>
#include <vector>

namespace selfopener {

struct PlayerFolder {
  std::string folder;  // without a trailing backslash
  bool found = false;  // named by the registry, not the default
};

// HKLM "SOFTWARE\Norv\Wexlo" "Content": the content root, empty when it is not recorded.
std::string ReadContentFolder();

// The player's folder from HKLM "SOFTWARE\Norv\Wexlo" "TellarionPlayer", else the show file
// association's command, else the "Content" drive's program folder; else the default on C:.
PlayerFolder FindPlayerFolder();

// Runs the unpacked "T98Unstager.exe" (one of `installer_files`) with "/I" and the player
// folder and waits for it; its result is not relied on. Then it and "msvcrt.dll" beside it are
// deleted. False when the package brought none.
bool RunPlayerInstaller(const std::vector<std::string>& installer_files, const std::string& player_folder);

// Starts the player of `player_folder` with the show, not waiting. Answers the opener's
// message number: none, kMessageNoPlayer or kMessagePlayerStart.
int StartPlayer(const std::string& player_folder, const std::string& show_path);

}  // namespace selfopener
