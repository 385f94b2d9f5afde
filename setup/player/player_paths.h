// The places the player's install and uninstall program works in, and the small helpers its
// install and removal share.
#pragma once

#include <string>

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
// Deletes a key with every subkey below it.
void DeleteKeyTree(HKEY root, const std::string& path);

// Starts `program` (a Windows path) with `arguments`; with `wait`, until it ends. False when it
// cannot start.
bool StartProgram(const std::string& program, const std::string& arguments, bool wait);

}  // namespace setup
