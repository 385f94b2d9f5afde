// The picture search: walks a folder tree for files of the chosen extensions and writes one
// shortcut per picture into the results folder, then spreads the shortcuts over subfolders of
// 500 ("More", "More 1", ...) in name order. The walk never follows symbolic links, walks each
// folder once (by its volume and file index) and leaves the system's pseudo file systems alone.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "win/types.h"

namespace imageroamer {

inline constexpr int kSearchStopped = -666;
inline constexpr int kShortcutsPerFolder = 500;
inline constexpr int kStopCheckEvery = 51;

struct SearchRequest {
  std::string start;
  std::string results;
  std::vector<std::string> extensions;  // empty: DefaultExtensions()
  // Asked every 51 entries of a folder; true stops the search.
  std::function<bool()> stop;
  // The owner of the question about old results.
  HWND owner = nullptr;
  // Deletes the old results (with its own confirmation) when the user asks to; 0 when done or
  // declined, else a Windows error code.
  std::function<DWORD(const std::string& folder)> delete_old_results;
  std::atomic<int> found{0};
};

// 0; a Windows error code; 267 (ERROR_DIRECTORY) when the start is not a folder or the results
// path names a file; -1 when a shortcut cannot be written or memory fails; -666 when stopped.
int SearchPictures(SearchRequest& request);

}  // namespace imageroamer
