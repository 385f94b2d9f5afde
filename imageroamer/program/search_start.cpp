// Starting a picture search from the search button, and the thread that runs it.
#include <cstdio>
#include <cstring>

#include "program/roamer_app.h"
#include "rvx/delete_routines.h"
#include "search/format_list.h"
#include "search/search_pictures.h"
#include "win/com.h"
#include "win/crt.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace imageroamer {

namespace {

// Text too long for the field is cut to kFolderTextSize - 1 bytes, which leaves room for the
// terminator.
void CopyText(char (&field)[kFolderTextSize], const std::string& text) {
  const std::size_t length = std::min<std::size_t>(text.size(), kFolderTextSize - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

}  // namespace

int RoamerApp::StartSearch() {
  if (searching) return 0;
  search_panel_open = true;
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  nav_strip.SetTarget(kNavSearch, kCellDisabled);
  nav_strip.DrawCellTarget(kNavSearch);
  ShowWindow(bin_window, SW_HIDE);

  // A folder on a drive offers the drive and its "results" folder.
  char drive[_MAX_DRIVE]{};
  // For "D:\Photos" the panel is offered "D:\" and "D:\results\". A network path has no drive
  // letter, so the folders already in the settings are offered instead.
  _splitpath(current_folder.c_str(), drive, nullptr, nullptr, nullptr);
  if (drive[0] != '\0') {
    CopyText(settings.data.search_start, std::string(drive) + "\\");
    CopyText(settings.data.search_results, std::string(drive) + "\\results\\");
  }
  SearchChoice choice{settings.data.search_start, settings.data.search_results, settings.data.format_mask,
                      kPanelClosed};
  scroll_bar.SetHidden(true);
  ComposeAndPresent();
  const int shown = run_search_panel(main_window, program_folder, &choice);
  scroll_bar.SetHidden(false);
  // Undoes the set-up above when no search follows. The path that starts one does not use it,
  // because the search cell must then show busy and not go back to following the pointer.
  auto back_to_browsing = [&] {
    nav_strip.SetTarget(kNavSearch, kCellFollows);
    nav_strip.DrawCellTarget(kNavSearch);
    ShowWindow(bin_window, SW_SHOW);
    search_panel_open = false;
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    ComposeAndPresent();
  };
  if (shown != 0) {
    back_to_browsing();
    return -1;
  }
  // The choice is stored even when the panel was closed without a search, so the next panel can
  // start from it. "D:\" is kept as "D:".
  CopyText(settings.data.search_start, WithoutTrailingBackslashes(choice.start));
  CopyText(settings.data.search_results, WithoutTrailingBackslashes(choice.results));
  settings.data.format_mask = choice.mask;
  std::vector<std::string> extensions = ExtensionsFromMask(choice.mask);
  if (choice.result != kPanelSearch || extensions.empty()) {
    back_to_browsing();
    return 0;
  }
  // A finished thread stays joinable until joined, and assigning over a joinable std::thread
  // terminates the process.
  if (search_thread.joinable()) search_thread.join();
  searching = true;
  // Cleared before the thread exists; a stop left over from the last search would otherwise end
  // the new one at once.
  stop_search = false;
  nav_strip.SetTarget(kNavSearch, kCellBusy);
  nav_strip.DrawCellTarget(kNavSearch);
  stop_strip.SetTarget(0, 0);
  stop_strip.DrawCellTarget(0);
  // The thread gets its own copies of the folders and the list, so later changes to the settings
  // cannot reach a running search.
  search_thread = std::thread([this, start = std::string(settings.data.search_start),
                               results = std::string(settings.data.search_results),
                               list = std::move(extensions)] { RunSearch(start, results, list); });
  ShowWindow(bin_window, SW_SHOW);
  search_panel_open = false;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  ComposeAndPresent();
  return 0;
}

void RoamerApp::RunSearch(const std::string& start, const std::string& results, const std::vector<std::string>& list) {
  // COM is set up per thread, so the main thread's OleInitialize does not serve this one.
  // CoUninitialize at the end pairs with it.
  CoInitialize(nullptr);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  SearchRequest request;
  request.start = start;
  request.results = results;
  request.extensions = list;
  request.owner = main_window;
  request.stop = [this] { return stop_search.load(); };
  request.delete_old_results = [](const std::string& folder) {
    return rvx::DeleteWithConfirmation(folder.c_str(), true, true, false);
  };
  const int result = SearchPictures(request);
  LPARAM success = 1;
  // A stopped search counts as a success: it shows no error box and posts 1, like a completed one.
  if (result != 0 && result != kSearchStopped) {
    char text[80];
    std::snprintf(text, sizeof text, "Search was unable to complete. Error Code[%d]", result);
    MessageBoxA(main_window, text, "Search Failed", MB_OK);
    success = 0;
  } else {
    // The results question waits until the picture view and the stop question are gone.
    while (picture_view_open || stop_prompt_open) Sleep(100);
  }
  // Posted, not sent, so the thread can finish without waiting for the main thread, which may
  // itself be waiting in a join.
  PostMessageA(main_window, kSearchDone, 0, success);
  CoUninitialize();
}

}  // namespace imageroamer
