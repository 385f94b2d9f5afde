// The bin: the bin browser hosted in the bin window, its reports to the program, and the bin's
// navigation commands.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "ctlkit/control.h"
#include "program/abbreviate_path.h"
#include "program/bin_window.h"
#include "program/tellarion_program.h"
#include "rvx/ibin_browser.h"
#include "rvx/rvx_ids.h"
#include "tellarion/show_object.h"
#include "win/com.h"
#include "win/crt.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/process.h"
#include "win/shellapi.h"
#include "win/wait.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {

namespace {

// In milliseconds: half a minute.
constexpr DWORD kBinMutexPatience = 30000;
constexpr DWORD kBinCreateFlags = 0x14;
constexpr DWORD kBinFlags = 10;
constexpr UINT_PTR kBinTickTimer = 1794;
constexpr UINT kBinTickMilliseconds = 100;
constexpr long kSliderRangeMax = 15;
// Two state bits that are set and cleared together; the same value serves as the mask.
constexpr DWORD kSliderInert = 0x60;
constexpr DWORD kButtonDown = 0x01;
const char kPreview[] = "Preview";

// The bin's reports, handed on to the program.
class TellarionBinSink final : public IBinBrowserEvents {
 public:
  // The port holds this sink as a member, so the back pointer stays valid for the sink's whole
  // life.
  explicit TellarionBinSink(class RvxBinPort* port) : port_(port) {}
  LONG OnFolderOpened(const char* folder) override;
  LONG OnItemSelected(BinItem* item) override;
  LONG OnItemDeselected(BinItem* item) override;
  LONG OnItemDragged(BinItem*) override { return 0; }
  LONG OnItemOpened(BinItem* item) override;
  LONG OnViewChanged(BinItem*) override { return 0; }
  // May arrive on the browser's picon thread: nothing here may call back.
  LONG OnItemAdded(BinItem*) override { return 0; }
  LONG OnDragOut(BinItem*) override { return 0; }

 private:
  class RvxBinPort* port_;
};

// The bin browser of the suite's bin library behind the program's port.
class RvxBinPort final : public BinBrowserPort {
 public:
  // Takes over the caller's reference to the browser, which the destructor releases. The sink is
  // registered here, before the browser's own Create, so reports can arrive while the program has
  // no bin browser set yet.
  explicit RvxBinPort(IBinBrowser* browser) : browser_(browser), sink_(this) { browser_->SetEventSink(&sink_); }
  ~RvxBinPort() override {
    // The sink is a member and ends with the port, so the browser must forget it before the
    // reference is let go; the browser may live on through other references.
    browser_->SetEventSink(nullptr);
    browser_->Release();
  }
  // The browser holds the address of sink_, and the port owns one reference: a copy would release
  // it twice.
  RvxBinPort(const RvxBinPort&) = delete;
  RvxBinPort& operator=(const RvxBinPort&) = delete;

  IBinBrowser* browser() { return browser_; }
  // A null item or a failed query gives an empty path, so callers can pass on the result without a
  // check of their own.
  std::string ItemPath(BinItem* item) {
    char path[MAX_PATH] = {};
    if (item == nullptr || FAILED(browser_->GetItemPath(item, path))) return {};
    return path;
  }
  // The pointer is borrowed from the browser. It has to be cleared when the items end, as
  // StartScan does.
  void set_selected(BinItem* item) { selected_ = item; }

  void InvalidateRect(const RECT& rect) override { browser_->InvalidateRect(&rect); }
  void InvalidateWindowRect(const RECT& rect) override { browser_->InvalidateWindowRect(&rect); }
  void Compose() override { browser_->Compose(); }
  void Present() override { browser_->Present(); }
  void HandleKey(int key, int kind) override { browser_->HandleKey(key, DWORD(kind)); }
  void HandleMessage(int x, int y, int message) override { browser_->HandleMessage(x, y, DWORD(message)); }
  void StartScan() override {
    // A new listing ends the old items.
    selected_ = nullptr;
    browser_->StartScan();
  }
  std::string Folder() override {
    BinBrowserState state{};
    // The null check matters because a string cannot be built from a null pointer.
    return SUCCEEDED(browser_->GetState(&state)) && state.folder != nullptr ? state.folder : std::string();
  }
  HRESULT SetFolder(const char* folder) override { return browser_->SetFolder(folder); }
  HRESULT GetSelectedItemPicture(ZxrSurface* record) override {
    return selected_ != nullptr ? browser_->GetItemPicture(selected_, record, 1) : E_FAIL;
  }
  HRESULT GetItemPictureByName(const char* name, ZxrSurface* record) override {
    BinItem* item = nullptr;
    // Tested against S_OK and not with SUCCEEDED, so a success code such as S_FALSE also counts as
    // not found.
    if (browser_->FindItem(&item, name) != S_OK || item == nullptr) return E_FAIL;
    return browser_->GetItemPicture(item, record, 1);
  }
  std::string SelectedItemPath() override { return ItemPath(selected_); }
  void WindowMoved() override { browser_->WindowMoved(); }
  HRESULT Back() override { return browser_->Back(); }
  HRESULT Forward() override { return browser_->Forward(); }
  HRESULT OpenDesktop() override { return browser_->OpenDesktop(); }
  View GetView() override {
    BinLayout layout{};
    // On failure every field is zero, which OnBinFolderOpened treats as content that fits.
    if (FAILED(browser_->GetLayout(&layout))) return {};
    return View{int(layout.scrollX), int(layout.scrollY), int(layout.viewBottom - layout.viewTop),
                int(layout.contentMaxY - layout.contentMinY)};
  }
  void ScrollTo(int x, int y) override { browser_->ScrollTo(x, y); }

 private:
  IBinBrowser* browser_;
  TellarionBinSink sink_;
  BinItem* selected_ = nullptr;
};

// The program is looked up at each report and may be absent; the browser then gets E_FAIL, as it
// does when the folder could not be shown.
LONG TellarionBinSink::OnFolderOpened(const char* folder) {
  TellarionProgram* program = TellarionProgram::Current();
  return program != nullptr && program->OnBinFolderOpened(folder) ? S_OK : E_FAIL;
}

LONG TellarionBinSink::OnItemSelected(BinItem* item) {
  TellarionProgram* program = TellarionProgram::Current();
  if (item == nullptr) return E_INVALIDARG;
  const std::string path = port_->ItemPath(item);
  const int kind = ClassifyContentFile(path.c_str());
  // An unknown file leaves the previous item current.
  if (kind != kContentUnknown && kind != kContentNoFile) port_->set_selected(item);
  // The program is told even of an unknown file, so its path can still be shown.
  if (program != nullptr) program->OnBinItemSelected(path);
  return S_OK;
}

LONG TellarionBinSink::OnItemDeselected(BinItem*) {
  port_->set_selected(nullptr);
  if (TellarionProgram* program = TellarionProgram::Current(); program != nullptr) program->OnBinItemDeselected();
  return 0;
}

LONG TellarionBinSink::OnItemOpened(BinItem* item) {
  const std::string path = port_->ItemPath(item);
  const int kind = ClassifyContentFile(path.c_str());
  // Unlike a selection, opening anything but content clears the port's item. OnBinItemOpened
  // applies the same test, so the port and the program agree on whether an item is current.
  const bool content = kind >= kContentShow && kind <= kContentSound && kind != kContentNth;
  port_->set_selected(content ? item : nullptr);
  if (TellarionProgram* program = TellarionProgram::Current(); program != nullptr) program->OnBinItemOpened(path);
  return 0;
}

void ShowText(INorvControl* box, const char* text) {
  if (box == nullptr) return;
  box->SetText(text);
  box->Invalidate(nullptr, TRUE);
}

// Makes folder names comparable: "C:\Shows\" becomes "C:\Shows", and a string of backslashes alone
// becomes empty.
std::string WithoutTrailingBackslash(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

// A file of the bin started as a program: only an executable file, and only as itself with no
// further arguments, so that no file name can steer a shell.
void StartBinProgram(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // A path that does not exist and a folder are both left alone.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
  const std::string lower = [&] {
    std::string text = path;
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
  }();
  // The length test demands something before the extension: "a.exe" has five characters and
  // passes, ".exe" has four and does not.
  const bool program = lower.size() > 4 && (lower.ends_with(".exe") || lower.ends_with(".com"));
  if (program) {
    // The quotes keep a path with spaces together as the first argument of the new program.
    std::string command_line = "\"" + path + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessA(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &started)) {
      // Closing the handles does not end the started program; keeping them would leak two handles
      // per start.
      CloseHandle(started.hThread);
      CloseHandle(started.hProcess);
    }
    // Also reached when the start fails, so an executable is not passed on to ShellExecute.
    return;
  }
  // Any other file opens with the viewer the desktop has for it, as one argument.
  ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

// Builds the bin under the bin mutex in a fixed order: window, browser, port, browser setup, first
// folder, timer. Each step uses the one before it. False means the wait ran out, or the window or
// browser could not be made.
bool TellarionProgram::CreateBinBrowser() {
  if (bin_mutex_.valid() && WaitForSingleObject(bin_mutex_.get(), kBinMutexPatience) == WAIT_TIMEOUT) return false;
  // Every exit after the wait has to call this, because a mutex stays with the thread that
  // acquired it. The timeout exit above does not, since the mutex was never obtained there.
  auto release_mutex = [this] {
    if (bin_mutex_.valid()) ReleaseMutex(bin_mutex_.get());
  };
  auto window = std::make_unique<TellarionBinWindow>(this);
  window->Prepare();
  const LayoutRect& place = layout()[kLayoutBin];
  const RECT rect{place.x, place.y, place.width, place.height};
  window->SetWindowRect(&rect);
  if (!window->Create() || window->hwnd() == nullptr) {
    release_mutex();
    return false;
  }
  // The old style is read and extended so that its other bits survive.
  SetWindowLongA(window->hwnd(), GWL_STYLE, GetWindowLongA(window->hwnd(), GWL_STYLE) | WS_SYSMENU);
  ShowWindow(window->hwnd(), SW_SHOW);
  bin_window = std::move(window);

  IBinBrowser* browser = nullptr;
  HRESULT result = CoCreateInstance(CLSID_BinBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IBinBrowser,
                                    reinterpret_cast<void**>(&browser));
  SetLastResultCode(result);
  if (FAILED(result) || browser == nullptr) {
    release_mutex();
    return false;
  }
  // From here the port owns the browser, so a failing Create below releases it through the port's
  // destructor.
  auto port = std::make_unique<RvxBinPort>(browser);
  std::string config = program_folder();
  if (!config.empty() && config.front() == '"') config.erase(0, 1);
  if (!config.empty() && config.back() == '\\') config.pop_back();
  config += "\\Config";
  const RECT client{0, 0, place.width, place.height};
  result = browser->Create(bin_window->hwnd(), &client, config.c_str(), kBinCreateFlags);
  SetLastResultCode(result);
  if (FAILED(result)) {
    release_mutex();
    return false;
  }
  BinBrowserOptions options{};
  options.mask = BIN_OPT_MARGINS | BIN_OPT_MENU_CAPTION;
  options.leftMargin = 4;
  options.topMargin = 4;
  options.menuCaption = kPreview;
  browser->SetOptions(&options);
  browser->SetFlags(kBinFlags);
  // The port is installed before the first folder is opened, because the folder functions here
  // give up while bin_browser() is null. The raw browser pointer stays usable only through the
  // port from now on.
  set_bin_browser(std::move(port));
  OpenShowsFolder();
  // With no callback given, the ticks reach the main window as WM_TIMER messages, about ten a
  // second.
  bin_tick_timer = SetTimer(main_hwnd(), kBinTickTimer, kBinTickMilliseconds, nullptr);
  release_mutex();
  return true;
}

// True says that a browser was there to ask, not that the folder could be opened. The scan has to
// follow SetFolder, which by itself lists nothing.
bool TellarionProgram::OpenContentFolder(const std::string& folder) {
  CloseFloatingPanels();
  if (bin_browser() == nullptr) return false;
  bin_browser()->SetFolder(folder.c_str());
  bin_browser()->StartScan();
  return true;
}

// Like the two commands below, it moves the browser first and then scans, since the scan lists the
// folder that is current by then. The scan also drops the port's selected item.
void TellarionProgram::BinBack() {
  CloseFloatingPanels();
  if (bin_browser() == nullptr) return;
  bin_browser()->Back();
  bin_browser()->StartScan();
}

void TellarionProgram::BinForward() {
  CloseFloatingPanels();
  if (bin_browser() == nullptr) return;
  bin_browser()->Forward();
  bin_browser()->StartScan();
}

void TellarionProgram::BinDesktop() {
  CloseFloatingPanels();
  if (bin_browser() == nullptr) return;
  bin_browser()->OpenDesktop();
  bin_browser()->StartScan();
}

// current_bin_item works as a flag in this code: -1 for no item, 1 for a current one. The stored
// path outlives a deselection, so the flag decides whether it counts.
std::string TellarionProgram::CurrentBinItemPath() { return current_bin_item >= 0 ? current_bin_item_path : std::string(); }

// Opens what the user typed, a folder or a file's folder. "C:\Pics" and "C:\Pics\a.bmp" both open
// "C:\Pics\", while a folder that does not exist brings back the current one.
void TellarionProgram::OpenBinFolder(const std::string& path) {
  CloseFloatingPanels();
  if (bin_browser() == nullptr) return;
  std::string typed = path.substr(0, MAX_PATH - 1);
  // A typed file keeps its name, so that its folder is the one opened.
  const DWORD typed_attributes = GetFileAttributesA(typed.c_str());
  const bool names_file = typed_attributes != INVALID_FILE_ATTRIBUTES && (typed_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  // _splitpath takes whatever follows the last backslash for a file name, so "C:\Pics" without one
  // would open "C:\". Empty text becomes a lone backslash, the root of the current drive.
  if (!names_file && (typed.empty() || typed.back() != '\\')) typed += '\\';
  char drive[MAX_PATH] = {}, directory[MAX_PATH] = {}, name[MAX_PATH] = {}, extension[MAX_PATH] = {};
  _splitpath(typed.c_str(), drive, directory, name, extension);
  const std::string folder = std::string(drive) + directory;
  // The browser lists a folder it cannot open as empty: only a folder that exists is opened.
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
      SUCCEEDED(bin_browser()->SetFolder(folder.c_str()))) {
    bin_browser()->StartScan();
    return;
  }
  // Lists the last shown folder again.
  bin_browser()->SetFolder(current_bin_folder.c_str());
  bin_browser()->StartScan();
}

bool TellarionProgram::ShowBinFolder(const char* path) {
  // Without the box nothing is changed, not even the remembered folder.
  if (folder_path_box() == nullptr) return false;
  current_bin_folder = path != nullptr ? path : "";
  ShowText(folder_path_box(), current_bin_folder.c_str());
  const std::string shown = WithoutTrailingBackslash(current_bin_folder);
  // The order must match that of folder_buttons, as both are read with the same index.
  const std::array<const std::string*, 5> folders = {&effects_folder(), &music_folder(), &pictures_folder(),
                                                     &shows_folder(), &sounds_folder()};
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (folder_buttons[i] == nullptr) continue;
    // Case and closing backslashes are ignored, so "c:\shows" matches "C:\Shows\". A folder that
    // is not set never holds its button down, even when the shown path is empty.
    const bool down = !folders[i]->empty() && _stricmp(WithoutTrailingBackslash(*folders[i]).c_str(), shown.c_str()) == 0;
    folder_buttons[i]->SetState(down ? kButtonDown : 0, kButtonDown);
    folder_buttons[i]->Invalidate(nullptr, TRUE);
  }
  RedrawShowArea(0);
  return true;
}

bool TellarionProgram::OnBinFolderOpened(const char* path) {
  // Either may still be missing when a report arrives; the folder is shown all the same.
  if (bin_browser() != nullptr && bin_slider != nullptr) {
    const BinBrowserPort::View view = bin_browser()->GetView();
    // Content that fits, or is empty, fills the slider and makes it inert. This also keeps a zero
    // height out of the division below.
    if (view.visible_height >= view.content_height) {
      bin_slider->SetDouble(1.0);
      bin_slider->SetAttribute(kSliderRangeMax, 0);
      bin_slider->SetState(kSliderInert, kSliderInert);
    } else {
      // With 300 of 1200 pixels visible the share is 0.25 and the range 1200.
      bin_slider->SetDouble(double(view.visible_height) / double(view.content_height));
      bin_slider->SetAttribute(kSliderRangeMax, view.content_height);
      bin_slider->SetState(0, kSliderInert);
    }
    // The origin is zero or negative and the slider counts upwards: an origin of -240 is position
    // 240. ScrollBin turns the sign back.
    bin_slider->SetInt(-view.origin_y);
    bin_slider->Invalidate(nullptr, TRUE);
  }
  return ShowBinFolder(path);
}

bool TellarionProgram::OnBinItemSelected(const std::string& path) {
  // The full path is kept here; only the text in the box is shortened.
  current_bin_item_path = path;
  if (INorvControl* box = folder_path_box(); box != nullptr) {
    SIZE preferred{};
    box->GetSize(0, &preferred);
    ShowText(box, AbbreviatePath(path, int(preferred.cx) + 25).c_str());
  }
  const int kind = ClassifyContentFile(path.c_str());
  if (kind != kContentUnknown && kind != kContentNoFile) current_bin_item = 1;
  DeselectAll();
  return true;
}

// Puts the folder's path back where the item's path stood.
void TellarionProgram::OnBinItemDeselected() {
  ShowText(folder_path_box(), current_bin_folder.c_str());
  current_bin_item = -1;
}

void TellarionProgram::OnBinItemOpened(const std::string& path) {
  const int kind = ClassifyContentFile(path.c_str());
  const bool content = kind >= kContentShow && kind <= kContentSound && kind != kContentNth;
  if (content) {
    current_bin_item = 1;
    // Content is viewed only while bin_double_click is not set, and other files are started only
    // while it is. In the two remaining cases just the current item changes.
    if (!bin_double_click) ViewObject(path);
    return;
  }
  current_bin_item = -1;
  if (bin_double_click) StartBinProgram(path);
}

// A left button press and release at (0, 0) end any button state the browser was tracking.
bool TellarionProgram::ResetBinButtons() {
  if (bin_browser() == nullptr) return false;
  bin_browser()->HandleMessage(0, 0, 1);
  bin_browser()->HandleMessage(0, 0, 5);
  return true;
}

// Position 240 scrolls to a vertical origin of -240 and leaves the horizontal one as it is. The
// view is composed before it is presented, so the new position appears at once.
void TellarionProgram::ScrollBin(int position) {
  if (bin_browser() == nullptr) return;
  bin_browser()->ScrollTo(bin_browser()->GetView().origin_x, -position);
  bin_browser()->Compose();
  bin_browser()->Present();
}

}  // namespace tellarion::app
