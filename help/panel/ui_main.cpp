/*
 * Runs the help panel inside a window the host owns: it puts its own window procedure on that
 * window, builds the controls and the page view, and passes input on to the page directory.
 * AttachWindow must come before Init, which fails without a window. After that OnMessage reacts to
 * the window: size messages place the controls and have the page laid out again, scroll messages
 * read the bars and repaint, and the link messages start programs or open files. ShowLayout
 * carries a laid-out page the other way, into the title, background and bars. ReleaseControls and
 * Detach undo Init and AttachWindow, in that order.
 */
#include "panel/ui_main.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "directory/error_reporter.h"
#include "directory/messages.h"
#include "help/help_messages.h"
#include "ctlkit/ids.h"
#include "layout/page_layout.h"
#include "view/render_window.h"
#include "win/com.h"
#include "win/debug.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/module.h"
#include "win/process.h"
#include "win/shellapi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace help {

namespace {

// Where the page view sits inside the panel window's client area.
constexpr LONG kViewLeft = 82;
constexpr LONG kViewTop = 50;
constexpr LONG kViewRight = 75;
constexpr LONG kViewBottom = 35;
// The frame buttons' right end and top, from the client area's right edge and top.
constexpr LONG kFrameRight = 26;
constexpr LONG kFrameTop = 26;
// AddControl's placement flags of the page view.
constexpr long kViewFlags = 4;
// The panel's caption: dragging there moves the panel window.
constexpr RECT kCaption{0, 0, 578, 451};

// Opens the file instead of asking for its attributes, so a file that exists but cannot be opened
// for reading counts as absent too.
bool Readable(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Cuts the controls' links to the group before giving up the group's own reference, so that no
// control keeps a link to a sink that is gone. Clearing the pointer makes a second call harmless:
// ReleaseControls runs on WM_DESTROY and again from the destructor.
template <class Group>
void ReleaseGroup(Group*& group) {
  if (group == nullptr) return;
  group->ReleaseControls();
  group->Release();
  group = nullptr;
}

}  // namespace

CUIMain::~CUIMain() {
  OutputDebugStringA("CUIMain::~CUIMain running...\n");
  ReleaseControls();
  Detach();
  OutputDebugStringA("CUIMain::~CUIMain Done\n");
}

// The groups go before the panel because each holds a plain pointer to it. Every step checks its
// member first, so this also works after an Init that stopped halfway, and it leaves panel_ empty,
// which lets the next Init build a new panel.
void CUIMain::ReleaseControls() {
  if (cursors_) cursors_.reset();
  ReleaseGroup(scrollBars_);
  ReleaseGroup(frame_);
  ReleaseGroup(navigation_);
  ReleaseGroup(print_);
  ReleaseGroup(title_);
  // The panel gives up its children (the page view among them) when it leaves the window.
  if (panel_) {
    panel_->RemoveFromWindow();
    panel_.reset();
  }
  if (view_window_ != nullptr) {
    view_window_->Release();
    view_window_ = nullptr;
  }
  panelUp_ = false;
}

void CUIMain::Detach() {
  if (panelWindow_ == nullptr) return;
  // Only a procedure that is still ours is given back: the host may have put its own in front.
  if (IsWindow(panelWindow_) &&
      GetWindowLongPtrA(panelWindow_, GWL_WNDPROC) == reinterpret_cast<LONG_PTR>(&CUIMain::PanelWindowProc)) {
    // The procedure goes back before the user data. The other way round, a message arriving in
    // between would make PanelWindowProc take the host's value for a CUIMain.
    SetWindowLongPtrA(panelWindow_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    SetWindowLongPtrA(panelWindow_, GWL_USERDATA, previousUserData_);
  }
  panelWindow_ = nullptr;
  previous_ = nullptr;
  panelUp_ = false;
}

HRESULT CUIMain::AttachWindow(HWND panelWindow) {
  if (panelWindow == nullptr || !IsWindow(panelWindow)) return E_FAIL;
  // The same window again keeps the panel already built in it; a different one has the old panel
  // taken down first.
  if (panelWindow == panelWindow_) return S_OK;
  ReleaseControls();
  Detach();
  panelWindow_ = panelWindow;
  // The user data must be in place before the procedure is swapped, because PanelWindowProc finds
  // its object there from the first message on.
  previousUserData_ = SetWindowLongPtrA(panelWindow, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  previous_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(panelWindow, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CUIMain::PanelWindowProc)));
  return S_OK;
}

const char* CUIMain::FindPanelFile() const {
  // The order is the preference: the second file is tried only when the first cannot be opened.
  if (Readable(kHelpPanelFile)) return kHelpPanelFile;
  if (Readable(kSuiteHelpPanelFile)) return kSuiteHelpPanelFile;
  return nullptr;
}

HRESULT CUIMain::Init(HelpPanelDirectory* directory, CHelpErrorReporter* reporter) {
  directory_ = directory;
  reporter_ = reporter;
  panelFileMissing_ = false;
  if (panelWindow_ == nullptr) return E_FAIL;
  // With a panel already built, a further call only places the controls again.
  if (panel_) return Layout();
  const char* panelFile = FindPanelFile();
  if (panelFile == nullptr) {
    panelFileMissing_ = true;
    const HelpError missing{kHelpFatal, kFatalPanel, E_FAIL};
    if (reporter_ != nullptr) reporter_->Report(6, 6, nullptr, &missing);
    return E_FAIL;
  }
  if (FAILED(CoCreateInstance(CLSID_NorvPanel, nullptr, CLSCTX_INPROC_SERVER, IID_INorvPanel, panel_.put_void()))) {
    return E_FAIL;
  }
  // The cursor provider lives outside the suite's files: without it the cursors stay as they are.
  if (SUCCEEDED(CoCreateInstance(CLSID_NorvCursors, nullptr, CLSCTX_INPROC_SERVER, IID_INorvCursors,
                                 cursors_.put_void()))) {
    cursors_->Init(kCursorArrow, nullptr);
  }
  // The children join the panel in the order of the panel file's entries.
  frame_ = new HelpFrameButtons(panel_.get());
  frame_->Create();
  print_ = new HelpPrintControl(panel_.get(), directory);
  print_->Create();
  if (directory != nullptr) directory->SetPrintControl(print_);
  scrollBars_ = new HelpScrollBars(panel_.get());
  scrollBars_->Create();
  title_ = new HelpTitleLabel(panel_.get());
  title_->Create();
  navigation_ = new HelpNavigationButtons(panel_.get(), directory);
  navigation_->Create();

  view_window_ = new CRenderWindow(library_);
  // A starting size only; Layout at the end of Init gives the view its real place and size.
  const SIZE initial{CRenderWindow::kInitialSize, CRenderWindow::kInitialSize};
  view_window_->SetSize(0, &initial);
  if (FAILED(view_window_->Init(this, directory)) || FAILED(panel_->AddControl(view_window_, kViewFlags))) {
    return E_FAIL;
  }
  panel_->SetPanelPath(panelFile);
  if (FAILED(panel_->PutInWindow(panelWindow_, panelFile))) return E_FAIL;
  RECT caption = kCaption;
  panel_->SetPanelValue(ctlkit::kPanelValueCaptionRect, 0, &caption);
  for (HelpButtonSink* group : std::initializer_list<HelpButtonSink*>{frame_, print_, scrollBars_, title_, navigation_}) {
    group->SetPanelWindow(panelWindow_);
  }
  print_->SetPrinting(false);
  return Layout();
}

HRESULT CUIMain::Layout() {
  RECT client{};
  if (panelWindow_ == nullptr || !GetClientRect(panelWindow_, &client)) return E_FAIL;
  // In a client area of 800 by 600 the view runs from 82, 50 to 725, 565, which is 643 by 515
  // pixels. In one 100 wide the right edge would be 25, left of 82, so it is moved to 82 and the
  // width is 0.
  view_ = {client.left + kViewLeft, client.top + kViewTop, client.right - kViewRight, client.bottom - kViewBottom};
  // A window smaller than the frame around the view leaves an empty view, never a negative one.
  if (view_.right < view_.left) view_.right = view_.left;
  if (view_.bottom < view_.top) view_.bottom = view_.top;
  // A client area starts at 0, 0, so the top needs no offset; at a width of 800 the buttons end at
  // 774.
  if (frame_ != nullptr) frame_->Layout(client.right - kFrameRight, kFrameTop);
  if (scrollBars_ != nullptr) scrollBars_->Place(view_);
  if (view_window_ != nullptr) {
    const POINT at{view_.left, view_.top};
    const SIZE size{view_.right - view_.left, view_.bottom - view_.top};
    view_window_->SetPosition(&at);
    view_window_->SetSize(0, &size);
  }
  return S_OK;
}

HWND CUIMain::GetViewWindow() const { return view_window_ != nullptr ? view_window_->window() : nullptr; }

void CUIMain::Repaint(bool scrolled) {
  // Until panelUp_ is set, and again after ReleaseControls, a repaint request is dropped.
  if (panelUp_ && view_window_ != nullptr) view_window_->Repaint(scrolled);
}

void CUIMain::SetBackgroundColour(COLORREF colour) {
  if (view_window_ != nullptr) view_window_->SetBackgroundColour(colour);
}

void CUIMain::DisablePrint(bool disabled) {
  if (print_ != nullptr) print_->SetState(HelpPrintControl::kStatePrintGreyed, disabled);
}

void CUIMain::ShowLayout(const CPageLayout& layout) {
  SetBackgroundColour(layout.BackgroundColour());
  // A page without a title leaves none of the page before.
  if (title_ != nullptr) title_->SetText(layout.Title() ? layout.Title()->c_str() : "");
  if (scrollBars_ == nullptr) return;
  // The width is in pixels and the height in whole lines, the units of the two bars. In a view 643
  // wide, a page of 900 gives the horizontal bar a maximum of 257; a page that fits gives 0 or
  // less, which SetRanges raises to 1.
  const long viewWidth = view_.right - view_.left;
  const long viewLines = (view_.bottom - view_.top) / CPageLayout::kLineHeight;
  // The bars reach as far as the page goes past the view, so their ends show the page's ends.
  scrollBars_->SetRanges(layout.DocumentWidth() - viewWidth, layout.LineCount() - viewLines, view_,
                         RECT{0, 0, static_cast<LONG>(layout.DocumentWidth()), static_cast<LONG>(layout.DocumentBottom())});
  scrollBars_->Show(layout.VerticalBarShown(), layout.HorizontalBarShown());
}

void CUIMain::SetHistoryState(int state) {
  if (navigation_ != nullptr) navigation_->SetHistoryState(state);
}

HelpScroll CUIMain::ScrollPositions() const { return scrollBars_ != nullptr ? scrollBars_->Positions() : HelpScroll{}; }

HelpScroll CUIMain::Scroll() const { return view_window_ != nullptr ? view_window_->Scroll() : HelpScroll{}; }

// Returns the kind set before, for the caller to hand to RestoreCursorKind later. Without a
// provider it reports the arrow, and RestoreCursorKind then does nothing.
long CUIMain::SetCursorKind(long kind) {
  if (!cursors_) return kCursorArrow;
  LONG previous = kCursorArrow;
  cursors_->Init(kind, &previous);
  return previous;
}

void CUIMain::RestoreCursorKind(long kind) {
  if (cursors_) cursors_->Init(kind, nullptr);
}

void CUIMain::ScrollByWheel(int delta) {
  if (scrollBars_ == nullptr || delta == 0) return;
  // One line less than the view holds, so that a line of the old text stays in sight: a view 20
  // lines high moves by 19. Only the sign of delta counts, not its size.
  const long step = (view_.bottom - view_.top - CPageLayout::kLineHeight) / CPageLayout::kLineHeight;
  if (delta > 0) {
    scrollBars_->PageUp(step);
  } else {
    scrollBars_->PageDown(step);
  }
  Repaint(false);
}

// Uses directory_ unchecked, so callers must test it first, as both cases in OnMessage do. The
// busy object lives until the function ends and so covers the repaint as well.
void CUIMain::RelayoutBusy() {
  const BusyCursor busy(this);
  directory_->Relayout();
  Repaint(false);
}

void CUIMain::ShowDroppedPage(HDROP drop) {
  char name[kPagePathBytes] = {};
  // With no buffer the call returns the name's length without its closing zero, hence the strict
  // comparison with the buffer size below. Only the first of several dropped files is looked at.
  const UINT length = DragQueryFileA(drop, 0, nullptr, 0);
  SHFILEINFOA info{};
  if (directory_ != nullptr && length > 0 && length < sizeof name && DragQueryFileA(drop, 0, name, sizeof name) > 0 &&
      SHGetFileInfoA(name, 0, &info, sizeof info, SHGFI_TYPENAME) != 0) {
    // The type name is the shell's description of the file, such as "HTML Document", so the test
    // depends on how the system registers the type and not on the extension alone.
    std::string type = info.szTypeName;
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Only web pages: a page that cannot be read leaves the view as it was, without a message.
    if (type.find("HTM") != std::string::npos && SUCCEEDED(directory_->LoadPage(name))) directory_->PresentPage();
  }
  // Reached on every path, because the drop's memory has to be freed even when the file is
  // refused.
  DragFinish(drop);
}

LinkScope CUIMain::Scope() const {
  char path[kPagePathBytes] = {};
  const DWORD length = GetModuleFileNameA(library_, path, sizeof path);
  // A path cut short is reported with the full buffer size. It is treated like a failure and
  // passed on as empty, which leaves no program folder to start anything from.
  return SuiteLinkScope(length > 0 && length < sizeof path ? std::string(path, length) : std::string());
}

bool CUIMain::PageMayStartThings(const LinkScope& scope) const {
  const HelpPageRecord* shown = directory_ != nullptr ? directory_->ShownPage() : nullptr;
  // Judges the page that holds the link, not the link's target; before the first page is shown the
  // answer is no.
  return shown != nullptr && Inside(FullPath(shown->GetFullPath()), scope.contentFolder);
}

void CUIMain::ReportLinkFailure(std::int32_t message) {
  if (reporter_ == nullptr) return;
  const HelpError failure{message, 7, E_FAIL};
  reporter_->Report(6, 6, nullptr, &failure);
  Repaint(false);
}

void CUIMain::RunProgramLink() {
  // No target means nothing was asked for, so this ends silently; a target that is refused is
  // reported below.
  if (directory_ == nullptr || !directory_->LinkTarget()) return;
  const LinkScope scope = Scope();
  const auto launch = PageMayStartThings(scope) ? ProgramForLink(*directory_->LinkTarget(), scope) : std::nullopt;
  if (!launch) return ReportLinkFailure(kMessageCannotLaunch);
  // These pointers refer to the strings inside launch, which must stay unchanged until _spawnv
  // returns. The null added at the end marks the end of the list for it.
  std::vector<const char*> arguments;
  for (const std::string& argument : launch->arguments) arguments.push_back(argument.c_str());
  arguments.push_back(nullptr);
  // Started with its arguments as a list and not waited for: no shell sees the link's text.
  if (_spawnv(_P_NOWAIT, launch->program.c_str(), arguments.data()) == -1) ReportLinkFailure(kMessageCannotLaunch);
}

void CUIMain::OpenViewerLink() {
  if (directory_ == nullptr || !directory_->LinkTarget()) return;
  const LinkScope scope = Scope();
  const auto file = PageMayStartThings(scope) ? FileForViewer(*directory_->LinkTarget(), scope) : std::nullopt;
  if (!file) return ReportLinkFailure(kMessageCannotView);
  const HINSTANCE opened = ShellExecuteA(panelWindow_, "open", file->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteA returns a value above 32 on success; the handle type is only a carrier for that
  // number.
  if (reinterpret_cast<INT_PTR>(opened) <= 32) ReportLinkFailure(kMessageCannotView);
}

LRESULT CALLBACK CUIMain::PanelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<CUIMain*>(GetWindowLongPtrA(window, GWL_USERDATA));
  // After Detach panelWindow_ is null, so a message that still arrives here gets the default
  // handling.
  if (self == nullptr || self->panelWindow_ != window) return DefWindowProcA(window, message, wparam, lparam);
  return self->OnMessage(message, wparam, lparam);
}

LRESULT CUIMain::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // Copied first because Detach, called for WM_DESTROY, clears both members while the message
  // still has to reach the host's procedure.
  const HWND window = panelWindow_;
  const WNDPROC previous = previous_;
  switch (message) {
    case WM_MOVE:
      // Marks a plain move. WM_SIZE clears it again, so at the end of a drag it tells a move from
      // a resize.
      moved_ = true;
      break;
    case WM_SIZE:
      Layout();
      moved_ = false;
      // While the user drags the border the view is marked as sizing and the page is not laid out
      // at each step; WM_EXITSIZEMOVE does it once. Maximizing and restoring happen outside a drag
      // and lay it out here. A minimized window is left alone.
      if (panelUp_ && directory_ != nullptr && (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED) &&
          (view_window_ == nullptr || !view_window_->Sizing())) {
        RelayoutBusy();
      }
      break;
    case WM_HSCROLL:
      if (scrollBars_ != nullptr) scrollBars_->ReadHorizontal();
      Repaint(true);
      return 0;
    case WM_VSCROLL:
      if (scrollBars_ != nullptr) scrollBars_->ReadVertical();
      Repaint(true);
      return 0;
    case WM_ENTERSIZEMOVE:
      if (view_window_ != nullptr) view_window_->SetSizing(true);
      break;
    case WM_EXITSIZEMOVE:
      if (view_window_ != nullptr) view_window_->SetSizing(false);
      if (panelUp_ && directory_ != nullptr) {
        // A move shows the same layout; a resize lays the page out again.
        if (moved_) {
          Repaint(false);
        } else {
          RelayoutBusy();
        }
      }
      moved_ = false;
      break;
    case HSM_SHOWPAGE: {
      if (directory_ == nullptr) return 0;
      const HelpError presented = directory_->PresentPage();
      // Success needs both category and code to match. The repaint below follows in either case.
      if ((presented.category != kHelpSuccess.category || presented.code != kHelpSuccess.code) && reporter_ != nullptr) {
        reporter_->Report(6, 6, nullptr, &presented);
      }
      Repaint(false);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // The wheel's turn is the signed upper half of wparam: 0xFF88 becomes -120 through the cast
      // to short and scrolls down, while without the cast it would be 65416 and scroll up.
      ScrollByWheel(static_cast<short>((wparam >> 16) & 0xFFFF));
      return 0;
    case HSM_RUNPROGRAM:
      RunProgramLink();
      return 0;
    case HSM_OPENVIEWER:
      OpenViewerLink();
      return 0;
    case WM_DESTROY:
      // The host's window goes: the panel and the view go with it, and the host's procedure
      // finishes the job.
      ReleaseControls();
      Detach();
      return previous != nullptr ? CallWindowProcA(previous, window, message, wparam, lparam)
                                 : DefWindowProcA(window, message, wparam, lparam);
    default:
      break;
  }
  // Messages that left the switch by a break still go on to the host's procedure, so it sees moves
  // and sizes too; the cases that return 0 keep theirs from it.
  return previous != nullptr ? CallWindowProcA(previous, window, message, wparam, lparam)
                             : DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace help
