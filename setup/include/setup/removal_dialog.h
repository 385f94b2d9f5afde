// The player's removal dialog, which T98Unstager opens without arguments: it lists the shows of
// the fixed drives and removes the chosen ones with the content only they used, or everything
// with the player itself.
#pragma once

#include <string>

#include "win/types.h"

namespace setup {

inline constexpr int kRemovalDialogId = 106;
inline constexpr int kControlShows = 1000;
inline constexpr int kControlEverything = 1001;
inline constexpr int kControlSelectedShows = 1002;
inline constexpr int kControlSelectAll = 1003;
inline constexpr int kControlNote = 1004;

inline constexpr char kNoticeCaption[] = "Tellarion Player Uninstall";
inline constexpr char kNoticeText[] = "Loading Show information.\n\nPlease wait.";

// Runs the dialog for the program at `own_path` (a Windows path).
void RunRemovalDialog(HINSTANCE instance, const std::string& own_path);

}  // namespace setup
