// The opener's dialog: where to unpack (a drive and a show name), then the unpacking with its
// progress, the installer, the registry and shortcut, and the player.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "package/package_directory.h"
#include "win/types.h"

namespace selfopener {

inline constexpr int kDialogId = 101;
inline constexpr int kControlPlayAfter = 1000;
inline constexpr int kControlRequired = 1004;
inline constexpr int kControlAvailable = 1005;
inline constexpr int kControlShowName = 1011;
inline constexpr int kControlDrives = 1019;
inline constexpr int kControlProgress = 1024;
inline constexpr int kControlCancel = 1025;

struct SelfOpener {
  HINSTANCE instance = nullptr;
  HWND dialog = nullptr;
  std::atomic<bool> running{false};
  bool play_after = true;
  std::uint64_t total_size = 0;
  char drive = 'C';
  std::string show_name;
  bool carries_player = false;
  bool player_found = false;
  std::string own_path;       // the package: this program's own file unless set before
  std::string player_folder;
};

// Reads the own file's name and directory and finds the player; false ends the dialog.
bool InitSelfOpener(SelfOpener* opener, HWND dialog);

// Unpacks into "X:\Norv\Content\Shows\Unpackaged\<show name>" of `drive`; every failure has
// been shown when it answers false.
bool ExtractShow(SelfOpener* opener, char drive);

INT_PTR SelfOpenerDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The opener's message `id` with an optional text and the system's message for `error`.
void ShowOpenerError(const SelfOpener& opener, int id, const std::string& text, DWORD error);

// Free megabytes of a drive's volume, 0 when it cannot be measured.
double GetFreeMegabytes(char drive);

}  // namespace selfopener
