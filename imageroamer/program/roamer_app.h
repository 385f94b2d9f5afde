// The program's one state object: settings, the raster, display and picture library, the skin
// and its strips, the path line, the scroll bar, the bin window with its browser and drop target,
// and the flags through which browsing, editing, searching and the picture view gate each other.
// The main window's GWL_USERDATA and the global pointer both reach it.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ctlkit/com_ref.h"
#include "program/browser_sink.h"
#include "rvx/ibin_browser.h"
#include "search/search_panel.h"
#include "settings/roamer_settings.h"
#include "skin/button_strip.h"
#include "skin/path_line.h"
#include "skin/scroll_bar.h"
#include "skin/skin.h"
#include "view/picture_view.h"
#include "win/sync.h"
#include "win/types.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"

struct IPixvertManager;

namespace imageroamer {

class RoamerDropTarget;

inline constexpr const char* kMainClass = "Image Roamer";
inline constexpr const char* kBinClass = "Bin Roamer";
inline constexpr UINT kSearchDone = 0x8000;  // WM_APP from the search thread; lParam 1 on success
inline constexpr LONG kBinLeft = 84;
inline constexpr LONG kBinTop = 80;
inline constexpr LONG kBinRightInset = 120 - kBinLeft;
inline constexpr LONG kBinBottomInset = 102 - kBinTop;

// Cells of the strips.
enum SysCell { kSysHelp, kSysMinimize, kSysMaximize, kSysClose };
enum NavCell { kNavUp, kNavBack, kNavForward, kNavHome, kNavSearch };

// Resize-edge bits of a pointer position.
inline constexpr int kEdgeRight = 2;
inline constexpr int kEdgeBottom = 4;
inline constexpr int kEdgePath = 16;

class RoamerApp {
 public:
  RoamerApp();
  RoamerApp(const RoamerApp&) = delete;
  RoamerApp& operator=(const RoamerApp&) = delete;
  ~RoamerApp();

  // Start-up up to the message loop. False when the program is to end at once: after showing
  // only the picture of a file path, or on a start-up failure (the settings are then still
  // written by Shutdown).
  bool Start(HINSTANCE instance, const std::string& command_line);
  // Runs the message loop until WM_QUIT; its exit code.
  int RunLoop();
  // Releases everything in order and writes the settings; safe after a failed Start.
  void Shutdown();

  // The one program object of the process (for the picture view's callbacks).
  static RoamerApp* Current();

  // ---- used by the window procedures and the browser sink ----
  LRESULT MainMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT BinMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  void Resizing(LONG width, LONG height);
  void DrawPath(const std::string& text);
  void UpdateHistoryCells();
  void UpdateScrollBar();
  void ComposeAndPresent();
  // Runs a browser scan under the wait cursor; on failure goes Back and shows the path again.
  bool ScanOrGoBack();
  void StartEditing();
  void EndEditing();
  // A character of WM_CHAR (a code point) for the path being typed.
  void PathKey(char32_t key);
  void PageView(int direction);
  void MaximizeOrRestore();
  HRESULT StartHelp();
  void OpenItem(BinItem* item);
  LONG DragOut(BinItem* item);
  int EdgesAt(LONG x, LONG y) const;
  // The search button: the panel, then the search on its own thread; -1 when the panel cannot be made.
  int StartSearch();
  void RunSearch(const std::string& start, const std::string& results, const std::vector<std::string>& list);

  // ---- state ----
  CRITICAL_SECTION lock{};
  HINSTANCE instance = nullptr;
  std::string program_folder;
  RoamerSettings settings;
  ctlkit::ComRef<IZXR> raster;
  ctlkit::ComRef<IWMX> display;
  ctlkit::ComRef<IPixvertManager> pictures;
  Skin skin;
  ButtonStrip sys_strip;
  ButtonStrip nav_strip;
  ButtonStrip stop_strip;
  PathLine path_line;
  ScrollBar scroll_bar;
  RoamerDropTarget* drop_target = nullptr;
  HWND main_window = nullptr;
  HWND bin_window = nullptr;
  ctlkit::ComRef<IBinBrowser> browser;
  RoamerBrowserSink sink{*this};
  std::string current_folder;
  std::string shown_path;
  std::string edited_path;
  BinItem* selected = nullptr;
  LONG width = kMinWidth;
  LONG height = kMinHeight;
  bool editing = false;
  bool window_active = false;
  bool thumb_drag = false;
  bool window_drag = false;
  bool resizing = false;
  bool maximized = false;
  // Read by the search thread too.
  std::atomic<bool> searching{false};
  bool search_panel_open = false;
  std::atomic<bool> picture_view_open{false};
  std::atomic<bool> stop_prompt_open{false};
  std::atomic<bool> stop_search{false};  // read by the search thread
  int resize_edges = 0;
  RECT remembered{};   // the window rectangle before maximizing
  RECT resize_from{};  // the window rectangle when a resize began
  POINT pointer_from{};
  POINT grab{};
  std::string start_folder;
  PictureViewRunner run_picture_view = &RunPictureView;
  SearchPanelRunner run_search_panel = &RunSearchPanel;
  std::thread search_thread;

 private:
  bool MakeObjects();
  bool MakeMainWindow();
  bool BuildSkin();
  bool MakeBinWindow();
  void ActOnClicks();
  bool ole_started_ = false;
  bool lock_made_ = false;
  bool shut_down_ = false;
};

}  // namespace imageroamer
