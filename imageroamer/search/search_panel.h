// The search panel: the formats to look for, the folder to start at and the folder for the
// results, chosen by the user in a modal panel over the main window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "win/types.h"

namespace imageroamer {

enum SearchPanelResult { kPanelClosed = 0, kPanelSearch = 1, kPanelCancel = 2 };

struct SearchChoice {
  std::string start;
  std::string results;
  std::uint32_t mask = 0;
  int result = kPanelClosed;
};

// -1 when the panel cannot be made; else 0 with the choice's texts, mask and result updated.
using SearchPanelRunner = std::function<int(HWND parent, const std::string& program_folder, SearchChoice* choice)>;

int RunSearchPanel(HWND parent, const std::string& program_folder, SearchChoice* choice);
// Closes the panel from outside (a navigation or the close button of the main window).
void CloseSearchPanel(HWND parent);

}  // namespace imageroamer
