// CUIMain: the help server's side of the host's window. It takes the window over (its own
// procedure in front of the host's, which still gets every message the help server leaves
// alone, the picon messages among them), puts the page view into it and answers the link
// messages that the page's anchors post.
#pragma once

#include <cstdint>

#include "layout/page_layout.h"
#include "panel/link_launcher.h"
#include "win/shellapi.h"
#include "win/types.h"
#include "win/user.h"

namespace help {

class CDirMain;
class CHelpErrorReporter;

class CUIMain {
 public:
  // `library`: the help library's instance, whose page-view window class the view is made of.
  explicit CUIMain(HINSTANCE library) : library_(library) {}
  // Gives the host's window its own procedure back.
  ~CUIMain();
  CUIMain(const CUIMain&) = delete;
  CUIMain& operator=(const CUIMain&) = delete;

  // Takes `panelWindow` over: this object in its user data, PanelWindowProc in front of its
  // procedure. E_FAIL for something that is not a window. A window taken over before is given
  // back first.
  HRESULT AttachWindow(HWND panelWindow);
  // Puts the page view into the panel window and lays it out. E_FAIL without a window or when
  // the page view cannot be made.
  HRESULT Init(CDirMain* directory, CHelpErrorReporter* reporter);
  // Places the page view in the panel window's client area.
  HRESULT Layout();

  HWND GetPanelWindow() const { return panelWindow_; }
  HINSTANCE Library() const { return library_; }
  HWND GetViewWindow() const { return viewWindow_; }
  // Left + 82, top + 50, right - 75 and bottom - 35 of the client area at the last layout.
  RECT GetViewRect() const { return view_; }
  bool IsPanelUp() const { return panelUp_; }
  void SetPanelUp(bool up) { panelUp_ = up; }
  // Has the page view drawn again.
  void Repaint(bool scrolled);
  // Where the view shows the page (x in pixels, y in lines); a new layout starts at the top.
  HelpScroll Scroll() const { return scroll_; }
  void ResetScroll() { scroll_ = HelpScroll{}; }
  // The page view's window procedure comes here: painting the laid-out page and clicks on it.
  LRESULT OnViewMessage(HWND view, UINT message, WPARAM wparam, LPARAM lparam);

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
  // A file dropped on the page view: shown and added to the history when it is a web page.
  void ShowDroppedPage(HDROP drop);
  // The wheel scrolls by a view's height less one line, whole lines, within the page.
  void ScrollByWheel(int delta);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void Detach();
  void DestroyView();

  HINSTANCE library_;
  CDirMain* directory_ = nullptr;
  CHelpErrorReporter* reporter_ = nullptr;
  HWND panelWindow_ = nullptr;
  HWND viewWindow_ = nullptr;
  WNDPROC previous_ = nullptr;
  LONG_PTR previousUserData_ = 0;
  RECT view_{0, 0, 250, 250};
  HelpScroll scroll_;
  bool panelUp_ = false;
};

}  // namespace help
