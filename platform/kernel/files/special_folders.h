// The folders that stand for Windows' special folders. The Windows, system, temporary and
// program files folders live in NORV_ROOT (so each test has its own); the desktop and the
// documents folder are the user's XDG folders, the programs menu and the start-up folder the
// desktop's application and autostart folders.
#pragma once

#include <filesystem>

namespace norv::platform {

enum class SpecialFolder { windows, system, temp, program_files, desktop, documents, programs, startup };

// The host folder, created when missing.
std::filesystem::path special_folder(SpecialFolder which);
// The host folder, as it is (perhaps missing).
std::filesystem::path special_folder_location(SpecialFolder which);
// The user's XDG base folders ($XDG_DATA_HOME, else ~/.local/share; $XDG_CONFIG_HOME, else
// ~/.config).
std::filesystem::path xdg_data_home();
std::filesystem::path xdg_config_home();

// Copies `text` into a caller's buffer the Win32 way: the length without the terminator when
// it fits, else the size needed including the terminator (and the buffer untouched).
unsigned copy_to_buffer(const std::string& text, char* buffer, unsigned size);

}  // namespace norv::platform
