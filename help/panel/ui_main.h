// CUIMain: the help server's side of the host's window. It takes the window over (its own
// procedure in front of the host's, which still gets every message the help server leaves
// alone, the picon messages among them), loads the help panel "Help.pnl" into it with the
// help server's own controls and the page view, and answers the panel window's moving, sizing
// and scrolling and the link messages that the page's anchors post.
#pragma once

#include <cstdint>

#include "ctlkit/com_ref.h"
#include "ctlkit/control.h"
#include "ctlkit/look_config.h"
#include "directory/directory_host.h"
#include "layout/page_layout.h"
#include "panel/button_groups.h"
#include "panel/cursor_kinds.h"
#include "panel/link_launcher.h"
#include "panel/panel_directory.h"
#include "view/view_host.h"
#include "win/shellapi.h"
#include "win/types.h"
#include "win/user.h"

namespace help {

class CHelpErrorReporter;
class CRenderWindow;

// The help panel's file: in the current folder, else in the suite's panel folder.
inline constexpr const char* kHelpPanelFile = "Help.pnl";
inline constexpr const char* kSuiteHelpPanelFile = "..\\Panels\\Help.pnl";

class CUIMain final : public HelpDirectoryHost, public HelpViewHost {
 public:
  // `library`: the help library's instance, whose page-view window class the view is made of.
  explicit CUIMain(HINSTANCE library) : library_(library) {}
  // Takes the panel out of the host's window and gives the window its own procedure back.
  ~CUIMain() override;
  CUIMain(const CUIMain&) = delete;
  CUIMain& operator=(const CUIMain&) = delete;

  // Takes `panelWindow` over: this object in its user data, PanelWindowProc in front of its
  // procedure. E_FAIL for something that is not a window. A window taken over before is given
  // back first.
  HRESULT AttachWindow(HWND panelWindow);
  // Puts the help panel, its controls and the page view into the panel window and lays them
  // out. Without a panel file the fatal {4, 3} is reported and E_FAIL returned.
  HRESULT Init(HelpPanelDirectory* directory, CHelpErrorReporter* reporter);
  // Places the frame buttons, the page view and the scroll bars in the panel window's client area.
  HRESULT Layout();
  // Whether the last Init failed for want of a panel file (already reported).
  bool PanelFileMissing() const { return panelFileMissing_; }

  HWND GetPanelWindow() const override { return panelWindow_; }
  HINSTANCE Library() const override { return library_; }
  HWND GetViewWindow() const;
  // Left + 82, top + 50, right - 75 and bottom - 35 of the client area at the last layout.
  RECT GetViewRect() const override { return view_; }
  bool IsPanelUp() const override { return panelUp_; }
  void SetPanelUp(bool up) override { panelUp_ = up; }
  // Has the page view drawn again: whole, or only what a scroll uncovered.
  void Repaint(bool scrolled) override;
  void SetBackgroundColour(COLORREF colour);
  void DisablePrint(bool disabled) override;
  // A new layout's title, extent and scroll ranges for the panel's controls.
  void ShowLayout(const CPageLayout& layout) override;
  void SetHistoryState(int state) override;
  // Where the scroll bars stand: x in pixels, y in lines.
  HelpScroll ScrollPositions() const override;
  // Where the view shows the page.
  HelpScroll Scroll() const;
  // The cursor of that kind through the cursor provider; answers the kind set before.
  long SetCursorKind(long kind) override;
  // Puts back a kind SetCursorKind answered.
  void RestoreCursorKind(long kind) override;
  // A file dropped on the page view: shown and added to the history when it is a web page.
  void ShowDroppedPage(HDROP drop) override;

  INorvPanel* Panel() const { return panel_.get(); }
  CRenderWindow* View() const { return view_window_; }
  HelpTitleLabel* TitleLabel() const { return title_; }
  HelpFrameButtons* FrameButtons() const { return frame_; }
  HelpNavigationButtons* NavigationButtons() const { return navigation_; }
  HelpPrintControl* PrintControl() const { return print_; }
  HelpScrollBars* ScrollBars() const { return scrollBars_; }

 private:
  static LRESULT CALLBACK PanelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // The link target of a PROG or VIEW link: started or opened when the shown page lies in the
  // help content tree and the target passes the link rules; otherwise message 13 or 14.
  void RunProgramLink();
  void OpenViewerLink();
  // Whether the page shown came from the help content tree (`scope` of this library).
  bool PageMayStartThings(const LinkScope& scope) const;
  LinkScope Scope() const;
  void ReportLinkFailure(std::int32_t message);
  // The wheel scrolls by a view's height less one line, whole lines, within the page.
  void ScrollByWheel(int delta);
  // Lays the page out again for a new size, under the busy cursor.
  void RelayoutBusy();
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void Detach();
  void ReleaseControls();
  const char* FindPanelFile() const;

  HINSTANCE library_;
  HelpPanelDirectory* directory_ = nullptr;
  CHelpErrorReporter* reporter_ = nullptr;
  HWND panelWindow_ = nullptr;
  WNDPROC previous_ = nullptr;
  LONG_PTR previousUserData_ = 0;
  RECT view_{0, 0, 250, 250};
  bool panelUp_ = false;
  bool moved_ = false;
  bool panelFileMissing_ = false;
  ctlkit::ComRef<INorvPanel> panel_;
  ctlkit::ComRef<INorvCursors> cursors_;
  CRenderWindow* view_window_ = nullptr;
  HelpTitleLabel* title_ = nullptr;
  HelpFrameButtons* frame_ = nullptr;
  HelpNavigationButtons* navigation_ = nullptr;
  HelpPrintControl* print_ = nullptr;
  HelpScrollBars* scrollBars_ = nullptr;
};

}  // namespace help
