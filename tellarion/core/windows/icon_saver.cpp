/*
 * Records the text and position of the desktop's icons and later moves icons with the same texts
 * back. The list view belongs to another process, so the records it fills or reads are placed in a
 * file mapping and passed to it by address. That relies on a mapped view having the same address
 * in both processes, as on the Windows 9x family; on NT both saving and restoring refuse.
 * SetFolder chooses where the exchange file is made, and Restore works from the icons and screen
 * size kept by the last Save.
 */
#include "tellarion/icon_saver.h"

#include <cstring>
#include <strings.h>

#include "norv/owned_handle.h"
#include "win/file.h"
#include "win/filemap.h"
#include "win/sysinfo.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion {

namespace {

constexpr UINT kGetItemCount = 0x1004;
constexpr UINT kGetItem = 0x1005;
constexpr UINT kGetItemPosition = 0x1010;
constexpr UINT kSetItemPosition32 = 0x1031;
constexpr std::size_t kTextBytes = 260;

// The list view's item record, as the desktop's process reads and writes it.
struct ListViewItem {
  UINT mask;
  int item;
  int sub_item;
  UINT state;
  UINT state_mask;
  LPSTR text;
  int text_max;
  int image;
  LPARAM param;
  int indent;
};

// Whatever a message points to has to lie in this block, since the list view's process cannot
// reach this process's own stack or heap.
struct ExchangeLayout {
  char text[kTextBytes];
  ListViewItem item;
  POINT point;
};

const char* const kExchangeName = "IconSaver.tmp";

DWORD system_platform_id() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  // A failed version query counts as NT, which makes Save and Restore refuse.
  return GetVersionExA(&info) ? info.dwPlatformId : VER_PLATFORM_WIN32_NT;
}

// The first child of `parent` of the class (and title, when given), both compared without case.
HWND find_child(HWND parent, const char* class_name, const char* title) {
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[256] = {};
    GetClassNameA(child, name, sizeof name);
    if (strcasecmp(name, class_name) != 0) continue;
    if (title != nullptr) {
      char text[256] = {};
      GetWindowTextA(child, text, sizeof text);
      if (strcasecmp(text, title) != 0) continue;
    }
    return child;
  }
  return nullptr;
}

}  // namespace

// The shared exchange file through which the list view's process reads and writes item texts
// and positions; it goes away when closed.
class IconSaver::Exchange {
 public:
  // The newly created file is empty; mapping it with a size extends it to hold the layout. If a
  // step fails, view_ stays null, and callers have to test view() before they use Text.
  explicit Exchange(const std::string& folder)
      : file_(CreateFileA((folder + kExchangeName).c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr)) {
    if (!file_.valid()) return;
    mapping_.reset(CreateFileMappingA(file_.get(), nullptr, PAGE_READWRITE, 0, sizeof(ExchangeLayout), nullptr));
    if (mapping_.valid())
      view_ = static_cast<ExchangeLayout*>(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, sizeof(ExchangeLayout)));
  }
  // The view goes first; the mapping and then the file close with their holders.
  ~Exchange() {
    if (view_ != nullptr) UnmapViewOfFile(view_);
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ExchangeLayout* view() const { return view_; }

  // The item's text, asked of the list view.
  std::string Text(HWND list_view, int index) const {
    // Clearing the block keeps the previous item's text from being returned when the list view
    // writes nothing.
    std::memset(view_, 0, sizeof *view_);
    view_->item.mask = 1;
    view_->item.item = index;
    view_->item.text = view_->text;
    view_->item.text_max = kTextBytes;
    // SendMessageA returns only after the list view has handled the message, so the text can be
    // read at once.
    SendMessageA(list_view, kGetItem, 0, reinterpret_cast<LPARAM>(&view_->item));
    view_->text[kTextBytes - 1] = '\0';
    return view_->text;
  }

 private:
  // Declared before mapping_ so that it is destroyed after it.
  norv::OwnedHandle file_;
  norv::OwnedHandle mapping_;
  ExchangeLayout* view_ = nullptr;
};

IconSaver::IconSaver() : IconSaver(system_platform_id()) {}
IconSaver::IconSaver(DWORD platform_id) : platform_id_(platform_id) {}

IconSaver::~IconSaver() { DeleteFileA((folder_ + kExchangeName).c_str()); }

bool IconSaver::IsNt() const { return platform_id_ == VER_PLATFORM_WIN32_NT; }

bool IconSaver::SetFolder(const char* path) {
  if (path == nullptr) return false;
  std::string folder = path;
  if (!folder.empty() && folder.front() == '"') folder.erase(0, 1);
  if (!folder.empty() && folder.back() == '"') folder.pop_back();
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  folder_ = folder;
  return true;
}

// Goes down one window level at a time and keeps each handle found, so a later call resumes at the
// first level still missing.
void IconSaver::FindListView() {
  if (list_view_ != nullptr) return;
  if (program_manager_ == nullptr) program_manager_ = find_child(GetDesktopWindow(), "Progman", "Program Manager");
  if (program_manager_ == nullptr) return;
  if (shell_view_ == nullptr) shell_view_ = find_child(program_manager_, "SHELLDLL_DefView", nullptr);
  if (shell_view_ == nullptr) return;
  list_view_ = find_child(shell_view_, "SysListView32", nullptr);
}

LRESULT IconSaver::ItemCount() const {
  // A count of 0 without a list view keeps the loops in Save and Restore from sending it messages.
  return list_view_ == nullptr ? 0 : SendMessageA(list_view_, kGetItemCount, 0, 0);
}

bool IconSaver::Save() {
  if (IsNt()) return false;
  FindListView();
  const LRESULT count = ItemCount();
  screen_width_ = GetSystemMetrics(SM_CXSCREEN);
  screen_height_ = GetSystemMetrics(SM_CYSCREEN);
  saved_.clear();
  Exchange exchange(folder_);
  if (exchange.view() == nullptr) return true;
  for (int index = 0; index < count; ++index) {
    SavedIcon icon;
    icon.text = exchange.Text(list_view_, index);
    exchange.view()->point = {};
    SendMessageA(list_view_, kGetItemPosition, WPARAM(index), reinterpret_cast<LPARAM>(&exchange.view()->point));
    icon.x = exchange.view()->point.x;
    icon.y = exchange.view()->point.y;
    saved_.push_back(std::move(icon));
  }
  return true;
}

bool IconSaver::Restore() {
  // Saved positions are pixels on the screen size seen by Save, so they are not applied to another
  // size.
  if (IsNt() || GetSystemMetrics(SM_CXSCREEN) != screen_width_ || GetSystemMetrics(SM_CYSCREEN) != screen_height_)
    return false;
  FindListView();
  const LRESULT count = ItemCount();
  Exchange exchange(folder_);
  if (exchange.view() == nullptr) return true;
  // current is the entry after the last match, so icons in unchanged order match without a search.
  // It also separates equal texts: with "A", "A" saved, the first "A" takes entry 0 and the second
  // entry 1.
  auto current = saved_.begin();
  for (int index = 0; index < count; ++index) {
    const std::string text = exchange.Text(list_view_, index);
    auto match = current;
    if (match == saved_.end() || match->text != text) {
      match = saved_.begin();
      while (match != saved_.end() && match->text != text) ++match;
    }
    if (match == saved_.end()) {
      // With no expected entry left, the next item is searched for from the beginning.
      current = saved_.end();
      continue;
    }
    exchange.view()->point = {match->x, match->y};
    // This message takes the position through a pointer, so the point has to be in the shared view
    // too.
    SendMessageA(list_view_, kSetItemPosition32, WPARAM(index), reinterpret_cast<LPARAM>(&exchange.view()->point));
    current = std::next(match);
  }
  return true;
}

}  // namespace tellarion
