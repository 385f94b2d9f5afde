// The player list ("T98Unstager.ini") that travels with the player: its "[Tellarion files]"
// section names, one "Filename=" line each, every file a machine without the suite needs to play
// a show (the player, its install program, the engine, the servers and libraries they load).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace setup {

inline constexpr char kPlayerListName[] = "T98Unstager.ini";

// The file names of the list's text in their order, each once (case ignored). Only bare names
// count: a name with a folder, a drive or a "." or ".." of its own would reach outside the
// folders the install copies between, so it is left out.
std::vector<std::string> PlayerListNames(std::string_view text);

}  // namespace setup
