// The clean-up program's work: after the restart that follows a complete removal it deletes what
// the uninstaller could not delete while it ran (its own folder's files, the maker's helper
// libraries in the system folder) and schedules its own deletion for the restart after.
#pragma once

#include <string>
#include <vector>

namespace setup {

// Paths are built in buffers of this many characters (with the NUL); a longer one is skipped.
inline constexpr std::size_t kCleanUpPathBuffer = 200;

// Runs the clean-up with the program's arguments (the program name not included): with exactly
// one, the install root, it cleans up; with any other number it does nothing.
void RunCleanUp(const std::vector<std::string>& arguments);

}  // namespace setup
