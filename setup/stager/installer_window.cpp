/*
 * Puts the installer's pages on screen and turns presses, keys and window messages into calls on
 * InstallerApp. InstallerWindow::Create passes a State to CreateWindowExA; WM_CREATE stores it
 * with the window and runs OnCreate, which builds the app, the panel and the controls. State::Show
 * takes a whole InstallerScreen and works out each control's text, state and visibility, while
 * presses travel back through ClickSink to State and on to the app. One index links table,
 * controls, texts and shown, so these must keep the same order. The window class must be
 * registered before Create.
 */
#include "setup/installer_window.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

#include "ctlkit/com_ref.h"
#include "ctlkit/control.h"
#include "ctlkit/popup.h"
#include "norv/utf16.h"
#include "pixvert/ids.h"
#include "pixvert/manager.h"
#include "pixvert/stream.h"
#include "setup/install_paths.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/shlobj.h"
#include "win/storage.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace setup {
namespace {

// The controls in the order the window adds them, which "Setup.pnl" lays out in the same order.
constexpr int kLineControls = kStatusLines;  // "(reserved) line 0" .. 5
constexpr int kLightControls = 20;           // the first twelve are used
constexpr int kTextControls = 8;
constexpr int kBoxControls = 10;   // five rows of install and remove boxes
constexpr int kChoiceControls = 3;  // whole lines, one under the other
constexpr char kBillboardText[] = "custom imagery for billboard placed here";
// NorvLabel's SetPictures flag for a picture of its own.
constexpr DWORD kLabelOwnPicture = 0x4;
// The pixel format billboards are loaded in.
constexpr DWORD kBillboardPixelFormat = 1024;
// NorvButton's attribute that makes it a toggle: the check boxes are toggles.
constexpr long kButtonToggleAttribute = 13;

// State::Show has a case for each role; a new one needs a case there, or its controls are hidden
// at the first Show.
enum class Role { line, light, billboard, begin, cancel, previous, next, close, minimise, text, box, drive, choice };

struct ControlSpec {
  Role role;
  // Counts within the role, not within the table: it picks the entry of the screen's lines, texts
  // or boxes that the control shows.
  int index;
  // Chooses the class OnCreate makes, NorvButton or NorvLabel, and what Pressables lets through.
  bool button;
  // The text the control starts with, and the one Show falls back to when the page gives none.
  std::string text;
};

// The order is a contract with the panel layout, so inserting a row shifts every control after it.
// With six lines, the lights start at position 6, the billboard is 26, Begin is 27, the boxes
// start at 41 and the choices at 52.
std::vector<ControlSpec> ControlTable() {
  std::vector<ControlSpec> table;
  for (int i = 0; i < kLineControls; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "(reserved) line %d", i);
    table.push_back({Role::line, i, false, text});
  }
  for (int i = 0; i < kLightControls; ++i) table.push_back({Role::light, i, true, ""});
  table.push_back({Role::billboard, 0, false, kBillboardText});
  table.push_back({Role::begin, 0, true, "Begin"});
  table.push_back({Role::cancel, 0, true, "Cancel"});
  table.push_back({Role::previous, 0, true, "Previous"});
  table.push_back({Role::next, 0, true, "Next"});
  table.push_back({Role::close, 0, true, "X"});
  table.push_back({Role::minimise, 0, true, "_"});
  for (int i = 0; i < kTextControls; ++i) table.push_back({Role::text, i, false, ""});
  for (int i = 0; i < kBoxControls; ++i) table.push_back({Role::box, i, true, ""});
  table.push_back({Role::drive, 0, true, ""});
  for (int i = 0; i < kChoiceControls; ++i) table.push_back({Role::choice, i, true, ""});
  return table;
}


// The billboard: while the install copies, a picture of the medium's "Zoraviv" in the billboard
// label. Picture k is the stream "Data" and k in two digits, read through the picture library; a
// picture that cannot be loaded is skipped and the last one stays.
class Billboard {
 public:
  // Shows picture `picture` (-1: none) in `label`; the medium's folder is read only when the
  // pictures are first opened.
  void Show(int picture, INorvControl* label, const std::function<std::string()>& medium_folder);

 private:
  // The medium's billboards, opened once for reading and exclusively while pictures are shown,
  // and the picture shown, which the label draws from this member.
  ctlkit::ComRef<IStorage> billboards_;
  // Owns the picture that drawn_ points to, so it may be replaced only once the label has taken
  // another.
  ctlkit::ComRef<IPixvertImage> picture_;
  // A member and not a local because its address is what SetPictures receives.
  IUnknown* drawn_ = nullptr;
  // The number last asked for, whether or not it could be loaded.
  int shown_ = -1;
};

void Billboard::Show(int picture, INorvControl* label, const std::function<std::string()>& medium_folder) {
  if (picture == shown_) return;
  // Noted before anything can fail, so a picture that does not load is tried once and not again at
  // each Show with the same number.
  shown_ = picture;
  if (label == nullptr) return;
  if (picture < 0) {
    // The label gives up the picture before the references go. Closing the storage too means that
    // the next picture asks for the medium's folder afresh.
    label->SetPictures(kLabelOwnPicture, 0, nullptr);
    drawn_ = nullptr;
    picture_.reset();
    billboards_.reset();
    return;
  }
  // Stays open from one picture to the next. After a failed open it is empty, so the next picture
  // number tries again.
  if (!billboards_) {
    const std::u16string file = norv::platform::utf16_from_utf8(WithSlash(medium_folder()) + "Zoraviv");
    // Read only: another installer may show the same billboards at the same time.
    if (FAILED(StgOpenStorage(file.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, billboards_.put())))
      billboards_.reset();
    if (!billboards_) return;
  }
  ctlkit::ComRef<IPixvertStorageStream> stream;
  ctlkit::ComRef<IPixvertManager> manager;
  // Each object feeds the next: the storage goes into the stream, the stream into the manager, and
  // the manager then loads by stream name. A failure at any link leaves the label as it was.
  if (FAILED(CoCreateInstance(CLSID_StorageStream, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertStorageStream,
                              stream.put_void())) ||
      !stream || FAILED(stream->SetStorage(billboards_.get())) ||
      FAILED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager2,
                              manager.put_void())) ||
      !manager || FAILED(manager->SetStream(stream.get())))
    return;
  char name[8];
  // The remainder keeps the number to two digits, so 7 gives "Data07" and 107 gives the same. Six
  // characters and the terminator fit the eight bytes.
  std::snprintf(name, sizeof name, "Data%02d", picture % 100);
  ctlkit::ComRef<IPixvertImage> loaded;
  if (FAILED(manager->LoadFile2(name, kBillboardPixelFormat, loaded.put(), nullptr, nullptr)) || !loaded) return;
  // The label draws from the member, which keeps the picture shown before when it refuses this one.
  IUnknown* const previous = drawn_;
  // Set before the call, because the label is handed the address of drawn_. On refusal the old
  // pointer goes back, and picture_ still owns what it points to.
  drawn_ = loaded.get();
  if (FAILED(label->SetPictures(kLabelOwnPicture, 1, &drawn_))) {
    drawn_ = previous;
    return;
  }
  // Only here is the former picture released, after the label has accepted the new one.
  picture_ = std::move(loaded);
}

}  // namespace

// The controls' sink, on the window thread. A push button's press ends in OnClick once its
// release inside is left unhandled; a check box is judged at its release, by whether its on bit
// now differs from what the page shows (a release outside changes nothing).
class ClickSink final : public INorvNotify2 {
 public:
  // Holds a plain pointer: the sink is itself a member of this State and so cannot outlive it.
  explicit ClickSink(InstallerWindow::State* state) : state_(state) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_INorvNotify || iid == IID_INorvNotify2) {
      *out = static_cast<INorvNotify2*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  // Reaching zero deletes nothing, since the sink's lifetime is that of State. The count serves
  // only as the return value.
  ULONG Release() override { return --references_; }
  HRESULT OnDown(INorvControl*) override { return S_OK; }
  HRESULT OnTrack(INorvControl*) override { return E_NOTIMPL; }
  // Defined after State, as is OnRelease, because the bodies need its complete type.
  HRESULT OnClick(INorvControl* control) override;
  HRESULT OnRelease(INorvControl* control) override;
  HRESULT OnPress(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnRightClick(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnRightPress(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnHover(INorvControl*, WPARAM, LPARAM) override { return E_NOTIMPL; }
  HRESULT OnDropFiles(INorvControl*, HDROP, IDataObject*) override { return E_NOTIMPL; }
  HRESULT OnReleaseUnchanged(INorvControl*) override { return E_NOTIMPL; }

 private:
  InstallerWindow::State* state_;
  std::atomic<ULONG> references_{0};
};

// The host that InstallerApp talks to and the owner of everything behind the window. It is tied to
// one address, since the window's user data, the sink and the app all point back to it.
struct InstallerWindow::State final : InstallerHost {
  State(SystemInstallerContext& context, InstallerStart start) : context_(context), start_(std::move(start)), sink(this) {}

  // ---- InstallerHost ---------------------------------------------------------------------------
  HWND window() override { return hwnd; }
  void Show(const InstallerScreen& screen) override;
  bool Ask(const std::string& text, const std::string& caption) override {
    return MessageBoxA(hwnd, text.c_str(), caption.c_str(), MB_OKCANCEL) == IDOK;
  }
  void Tell(const std::string& text, const std::string& caption) override {
    MessageBoxA(hwnd, text.c_str(), caption.c_str(), MB_OK);
  }
  // No value means either that the user cancelled or that the chosen item, such as a virtual
  // folder, has no file system path. The item list belongs to the caller and is freed before the
  // two cases part.
  std::optional<std::string> BrowseForFolder(const std::string& title) override {
    BROWSEINFOA info{};
    info.hwndOwner = hwnd;
    info.lpszTitle = title.c_str();
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (chosen == nullptr) return std::nullopt;
    char path[MAX_PATH] = {};
    const bool found = SHGetPathFromIDListA(chosen, path) != FALSE;
    CoTaskMemFree(chosen);
    if (!found) return std::nullopt;
    return std::string(path);
  }
  void Close() override {
    // Posted, not sent, so a caller in the middle of handling a press returns before the window
    // starts to close.
    if (hwnd != nullptr) PostMessageA(hwnd, WM_CLOSE, 0, 0);
  }

  bool OnCreate();
  void OnClick(INorvControl* control);
  // True when the control is a check box, whose release was handled.
  bool OnRelease(INorvControl* control);
  void SetText(std::size_t index, const std::string& text);
  void ChooseDrive(std::size_t index);
  void ShowBillboard(int picture);
  void MoveFocus(bool backwards);

  // A reference, so the context must outlive the window.
  SystemInstallerContext& context_;
  InstallerStart start_;
  HWND hwnd = nullptr;
  // Declared before the panel and the controls, so that it is destroyed after them: the controls
  // are given its address in OnCreate.
  ClickSink sink;
  ctlkit::ComRef<INorvPanel> panel;
  std::vector<ControlSpec> table = ControlTable();
  std::vector<ctlkit::ComRef<INorvControl>> controls;
  std::vector<std::string> texts;  // what each control shows
  // The visibility last given to the panel. Show compares against it and passes on only the
  // changes.
  std::vector<bool> shown;
  // The page as last shown. OnRelease and ChooseDrive read it to learn what the user was looking
  // at.
  InstallerScreen screen;
  Billboard billboard;
  // The control the keyboard focus is on, by index; -1 before Tab or Enter moved it.
  int focused = -1;
  std::unique_ptr<InstallerApp> app;
};

HRESULT ClickSink::OnClick(INorvControl* control) {
  state_->OnClick(control);
  return S_OK;
}

// E_NOTIMPL marks the release as unhandled, which a push button needs for its click to follow.
HRESULT ClickSink::OnRelease(INorvControl* control) { return state_->OnRelease(control) ? S_OK : E_NOTIMPL; }

namespace {

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null for messages that arrive ahead of WM_CREATE, such as WM_NCCREATE, hence the tests below.
  auto* state = reinterpret_cast<InstallerWindow::State*>(GetWindowLongPtrA(hwnd, GWL_USERDATA));
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
      state = static_cast<InstallerWindow::State*>(create->lpCreateParams);
      SetWindowLongPtrA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(state));
      // CreateWindowExA has not returned yet, so OnCreate can learn the handle only from here.
      state->hwnd = hwnd;
      // With -1 Windows destroys the window and CreateWindowExA returns null, which is how a
      // failed OnCreate reaches Create.
      return state->OnCreate() ? 0 : -1;
    }
    case WM_CHAR:
      // Tab and Enter move the focus among the page's buttons (Shift: backwards), wrapping round.
      if (state != nullptr && (wparam == '\t' || wparam == '\r')) {
        state->MoveFocus(GetKeyState(VK_SHIFT) < 0);
        return 0;
      }
      break;
    case WM_DESTROY:
      if (state != nullptr) {
        // Done while the window still exists. Clearing hwnd next tells the destructor that there
        // is nothing left to destroy.
        if (state->panel.get()) state->panel->RemoveFromWindow();
        state->hwnd = nullptr;
      }
      PostQuitMessage(0);
      return 0;
    default:
      // The app gets first say on the remaining messages; those it does not take go to
      // DefWindowProcA.
      if (state != nullptr && state->app && state->app->OnMessage(message, wparam, lparam)) return 0;
      break;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

// Any failure gives false and so stops the window from being created. The steps depend on each
// other: the app supplies the first screen, and the panel takes the controls before it is put in
// the window.
bool InstallerWindow::State::OnCreate() {
  app = std::make_unique<InstallerApp>(*this, context_, start_);
  // The disk description first: without it there is nothing to offer.
  if (!app->Begin()) return false;
  if (FAILED(CoCreateInstance(CLSID_NorvPanel, nullptr, CLSCTX_INPROC_SERVER, IID_INorvPanel, panel.put_void())) ||
      panel.get() == nullptr)
    return false;
  for (const ControlSpec& spec : table) {
    ctlkit::ComRef<INorvControl> control;
    const CLSID& clsid = spec.button ? CLSID_NorvButton : CLSID_NorvLabel;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_INorvControl, control.put_void())) ||
        control.get() == nullptr)
      return false;
    // The attribute carries the address of the text as an integer, hence the cast.
    control->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(spec.text.c_str()));
    if (spec.role == Role::box || spec.role == Role::choice) control->SetAttribute(kButtonToggleAttribute, 1);
    control->SetNotify(static_cast<INorvNotify2*>(&sink));
    if (FAILED(panel->AddControl(control.get(), 0))) return false;
    controls.push_back(std::move(control));
    texts.push_back(spec.text);
    // Entered as visible, so the first Show puts each control the page does not use on the hide
    // list.
    shown.push_back(true);
  }
  if (FAILED(panel->PutInWindow(hwnd, "Setup.pnl"))) return false;
  // A WS_POPUP window has no title bar of its own, so the panel is given a caption rectangle: the
  // top 50 pixels, 640 wide.
  RECT caption{0, 0, 640, 50};
  panel->SetPanelValue(ctlkit::kPanelValueCaptionRect, 0, &caption);
  // With SWP_NOMOVE and SWP_NOSIZE the zeros are ignored and only the stacking order changes.
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Show(app->screen());
  return true;
}

void InstallerWindow::State::SetText(std::size_t index, const std::string& text) {
  // Skipping equal text spares the control a repaint each time a page is shown again with small
  // changes.
  if (texts[index] == text) return;
  texts[index] = text;
  controls[index]->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(text.c_str()));
  controls[index]->Invalidate(nullptr, FALSE);
}

// Recomputes every control from the screen alone, so callers pass a complete page, not a
// difference. Text and state are set one by one, but visibility is collected and changed in a
// single call at the end.
void InstallerWindow::State::Show(const InstallerScreen& shown_screen) {
  screen = shown_screen;
  if (!panel.get()) return;  // before the controls exist: OnCreate shows the screen once they do
  std::vector<INorvControl*> show, hide;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ControlSpec& spec = table[i];
    std::string text = spec.text;
    bool visible = false;
    DWORD on = 0;
    switch (spec.role) {
      case Role::line:
        text = screen.status.lines[std::size_t(spec.index)];
        visible = !text.empty();
        break;
      case Role::light:
        // A negative count hides the whole row. Otherwise the count is how many are lit: with 5,
        // lights 0 to 4 are on and the rest of the row shows dark.
        visible = screen.status.lights >= 0 && spec.index < kProgressLights;
        on = spec.index < screen.status.lights ? ctlkit::kStateOn : 0;
        break;
      case Role::billboard: visible = screen.billboard >= 0; break;
      case Role::begin: text = screen.begin; visible = !text.empty(); break;
      case Role::cancel: text = screen.cancel; visible = !text.empty(); break;
      case Role::previous: text = screen.previous; visible = !text.empty(); break;
      case Role::next: text = screen.next; visible = !text.empty(); break;
      case Role::close:
      case Role::minimise: visible = true; break;
      case Role::text:
        text = std::size_t(spec.index) < screen.texts.size() ? screen.texts[std::size_t(spec.index)] : std::string();
        visible = !text.empty();
        break;
      // Boxes and choices are two sets of controls for the same list, and the layout decides which
      // set is used. With BoxLayout::lines and two entries, choices 0 and 1 appear, while choice 2
      // and all ten boxes stay hidden.
      case Role::box:
      case Role::choice:
        if (std::size_t(spec.index) < screen.boxes.size() &&
            (spec.role == Role::choice) == (screen.box_layout == BoxLayout::lines)) {
          text = screen.boxes[std::size_t(spec.index)].text;
          on = screen.boxes[std::size_t(spec.index)].checked ? ctlkit::kStateOn : 0;
          visible = true;
        }
        break;
      case Role::drive: text = screen.drive_field; visible = !text.empty(); break;
    }
    SetText(i, text);
    // The second argument is a mask: only the on bit changes, so highlight and disabled bits
    // survive.
    if (spec.role == Role::light || spec.role == Role::box || spec.role == Role::choice)
      controls[i]->SetState(on, ctlkit::kStateOn);
    // Greyed by its state and not hidden, so a page can show Previous without offering it.
    if (spec.role == Role::previous)
      controls[i]->SetState(screen.previous_enabled ? 0 : ctlkit::kStateDisabled, ctlkit::kStateDisabled);
    if (visible != shown[i]) (visible ? show : hide).push_back(controls[i].get());
    shown[i] = visible;
  }
  panel->SetControlsHidden(show.data(), long(show.size()), hide.data(), long(hide.size()));
  ShowBillboard(screen.billboard);
}

void InstallerWindow::State::ShowBillboard(int picture) {
  INorvControl* label = nullptr;
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].role == Role::billboard) label = controls[i].get();
  // The folder is passed as a function, so it is looked up only if the pictures have to be opened.
  billboard.Show(picture, label, [this] { return app->medium_folder(); });
}

void InstallerWindow::State::ChooseDrive(std::size_t) {
  ctlkit::ComRef<INorvPopup> menu;
  if (FAILED(CoCreateInstance(CLSID_NorvPopupMenu, nullptr, CLSCTX_INPROC_SERVER, IID_INorvPopupMenu, menu.put_void())) ||
      menu.get() == nullptr)
    return;
  // Items are added in the order of screen.drives, so the position Track reports is also the index
  // of the drive.
  for (char drive : screen.drives) {
    const std::string text = std::string(1, drive) + ":\\";
    menu->AddItem(text.c_str(), -1);
  }
  POINT at{};
  GetCursorPos(&at);
  long chosen = -1;
  // A menu left without a choice must change nothing: `chosen` starts at -1, and the range test
  // also keeps the index inside the list.
  if (menu->Track(at.x, at.y, &chosen) == S_OK && chosen >= 0 && std::size_t(chosen) < screen.drives.size())
    app->ChooseDrive(screen.drives[std::size_t(chosen)]);
}

// Finds the control by address and acts on its role. Boxes, choices and lights fall to the
// default, since check boxes are dealt with in OnRelease.
void InstallerWindow::State::OnClick(INorvControl* control) {
  if (!app) return;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].get() != control) continue;
    const ControlSpec& spec = table[i];
    switch (spec.role) {
      case Role::begin: app->Press(InstallerButton::begin); break;
      case Role::cancel: app->Press(InstallerButton::cancel); break;
      case Role::previous: app->Press(InstallerButton::previous); break;
      case Role::next: app->Press(InstallerButton::next); break;
      case Role::close: app->PressClose(); break;
      case Role::minimise: ShowWindow(hwnd, SW_MINIMIZE); break;
      case Role::drive: ChooseDrive(i); break;
      default: break;
    }
    return;
  }
}

// Returns true for a check box even when nothing changed, so its release counts as handled either
// way. False leaves push buttons to go on to OnClick.
bool InstallerWindow::State::OnRelease(INorvControl* control) {
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].get() != control) continue;
    if (table[i].role != Role::box && table[i].role != Role::choice) return false;
    const std::size_t box = std::size_t(table[i].index);
    // `checked` is what the page showed and the on bit is what the control has now. If the page
    // showed off and the bit is on, the two differ and the app toggles; if they agree, it is not
    // called.
    if (app && box < screen.boxes.size() && ((control->GetState() & ctlkit::kStateOn) != 0) != screen.boxes[box].checked)
      app->ToggleBox(box);
    return true;
  }
  return false;
}

// Walks the shown buttons among Begin, Cancel, Previous and Next, in table order. With Begin,
// Cancel and Next shown, going forward from Next leads to Begin, and backwards from Begin to Next.
void InstallerWindow::State::MoveFocus(bool backwards) {
  std::vector<int> buttons;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Role role = table[i].role;
    if (shown[i] && (role == Role::begin || role == Role::cancel || role == Role::previous || role == Role::next))
      buttons.push_back(int(i));
  }
  if (buttons.empty()) return;
  const auto at = std::find(buttons.begin(), buttons.end(), focused);
  int next = 0;
  // Covers both no focus yet and a focused button that the present page hides: the walk starts at
  // the first button, or at the last when going backwards.
  if (at == buttons.end())
    next = backwards ? buttons.back() : buttons.front();
  else if (backwards)
    next = at == buttons.begin() ? buttons.back() : *(at - 1);
  else
    next = at + 1 == buttons.end() ? buttons.front() : *(at + 1);
  // The old highlight goes first, so that one button at most carries it.
  if (focused >= 0) controls[std::size_t(focused)]->SetState(0, ctlkit::kStateHighlighted);
  focused = next;
  INorvControl* control = controls[std::size_t(focused)].get();
  panel->SetFocusControl(control);
  control->SetState(ctlkit::kStateHighlighted, ctlkit::kStateHighlighted);
}

InstallerWindow::InstallerWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}

InstallerWindow::~InstallerWindow() {
  // DestroyWindow runs WindowProcedure for WM_DESTROY before it returns, and that uses State, so
  // the window goes while everything else is intact.
  if (state_->hwnd != nullptr) DestroyWindow(state_->hwnd);
  // Released while the sink and the billboard's picture still exist. The app follows, ahead of the
  // State it refers to as its host.
  state_->controls.clear();
  state_->app.reset();
}

bool InstallerWindow::RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSA window_class{};
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = WindowProcedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(122));
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  window_class.lpszClassName = kPanelWindowClass;
  // A class that is already registered counts as success, so calling this twice does no harm.
  return RegisterClassA(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Returns null when the window could not be made, OnCreate's failures included. The window only
// borrows the State: ownership stays with the local pointer until the InstallerWindow takes it, so
// a failure frees it here.
std::unique_ptr<InstallerWindow> InstallerWindow::Create(SystemInstallerContext& context, InstallerStart start) {
  auto state = std::make_unique<State>(context, std::move(start));
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // The position is counted from the middle of the screen: 1024 by 768 gives 224, 166. Without
  // WS_VISIBLE the window stays hidden until Show.
  HWND hwnd = CreateWindowExA(0, kPanelWindowClass, kInstallerWindowTitle, WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU,
                              width / 2 - 288, height / 2 - 218, kInstallerWindowWidth, kInstallerWindowHeight, nullptr,
                              nullptr, GetModuleHandleA(nullptr), state.get());
  if (hwnd == nullptr) return nullptr;
  return std::unique_ptr<InstallerWindow>(new InstallerWindow(std::move(state)));
}

void InstallerWindow::Show() {
  ShowWindow(state_->hwnd, SW_SHOW);
  // Paints at once instead of waiting for the message loop to reach WM_PAINT.
  UpdateWindow(state_->hwnd);
}

// Null once the window has been destroyed, even though this object lives on.
HWND InstallerWindow::hwnd() const { return state_->hwnd; }

// Empty until Tab or Enter has first moved the focus.
std::string InstallerWindow::FocusedText() const {
  return state_->focused >= 0 ? state_->texts[std::size_t(state_->focused)] : std::string();
}
// Not null here, because Create returns a window only after OnCreate has made the app.
InstallerApp& InstallerWindow::app() { return *state_->app; }

// Includes hidden controls, marked by their `shown` field. One that cannot give its rectangle is
// left out, so positions in the result need not match the table.
std::vector<PressableControl> InstallerWindow::Controls() const {
  std::vector<PressableControl> found;
  for (std::size_t i = 0; i < state_->controls.size(); ++i) {
    // A control with its window answers its window's screen rectangle.
    RECT rect{};
    if (state_->controls[i]->GetRect(&rect) != S_OK) continue;
    found.push_back({state_->texts[i], rect, state_->table[i].button, state_->shown[i]});
  }
  return found;
}

// Goes by the table's `button` flag and visibility, so shown progress lights are among the
// results, and a disabled Previous is too.
std::vector<PressableControl> InstallerWindow::Pressables() const {
  std::vector<PressableControl> found = Controls();
  std::erase_if(found, [](const PressableControl& control) { return !control.button || !control.shown; });
  return found;
}

}  // namespace setup
