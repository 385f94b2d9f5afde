// The places the player's install and uninstall program works in, and the small helpers its
// install and removal share.
#pragma once

#include <string>
#include <vector>

#include "setup/destination.h"
#include "win/registry.h"

namespace setup {

inline constexpr char kPlayerShortcut[] = "\\Wexlo\\Tellarion Player.lnk";

// <folder>\<the file's name on this system>.
std::string PlayerFile(const std::string& folder, const char* windows_name);
// <drive of folder>:\Program Files\Norv\Wexlo\Help.
std::string PlayerHelpFolder(const std::string& folder);
// <drive of folder>:\Program Files\Norv\Wexlo\Tellarion.
std::string PlayerFolderOnDrive(const std::string& folder);
// The Start menu's programs folder, all users' on Windows NT ("" when unknown).
std::string StartMenuProgramsFolder();
// The files the player list of `folder` names (none when it has no list).
std::vector<std::string> ListedPlayerFiles(const std::string& folder);
// Whether a listed file is a server whose classes the player's install registers. Libraries the
// programs link against (lib*.so) hold no classes, and loading a second copy of one beside the
// copy the program runs on would give the process two of it.
bool IsPlayerServer(const std::string& name);
// Deletes a key with every subkey below it.
void DeleteKeyTree(HKEY root, const std::string& path);

// Starts `program` (a Windows path) with `arguments`; with `wait`, until it ends. False when it
// cannot start.
bool StartProgram(const std::string& program, const std::string& arguments, bool wait);

}  // namespace setup
