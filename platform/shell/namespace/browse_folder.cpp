// SHBrowseForFolderA: a modal dialog of the layer's own controls over the namespace below the
// caller's root, with the caller's callback.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "shell/icons/file_icons.h"
#include "shell/namespace/locations.h"
#include "user/commdlg/standard_items.h"
#include "user/controls/controls.h"
#include "user/dialog/dialog.h"
#include "user/dialog/dialog_modal.h"
#include "win/commdlg.h"
#include "win/shlobj.h"

namespace norv::shell {
namespace {

using platform::user::DialogTemplate;
using platform::user::kButtonClass;
using platform::user::kEditClass;
using platform::user::kListBoxClass;
using platform::user::kStaticClass;
using platform::user::commdlg::item;
using platform::user::commdlg::item_text;
using Items = std::vector<ShellItem>;

constexpr const char* kUp = "..";

// The state of one dialog. It lives on SHBrowseForFolderA's stack while the modal loop runs, and
// the window keeps a pointer to it. An absolute list counts from the desktop, so an empty one is
// the desktop itself. show_folder is given the root or a list that begins with it, which is why a
// longer `current` means there is a folder to go up to.
struct BrowseDialog {
  BROWSEINFOA* info = nullptr;
  Items root;     // absolute items of the top that can be chosen
  Items current;  // absolute items of the folder shown
  Items entries;  // the folder's items, in list order after the ".." line when there is one
  bool has_up = false;
  // Optional because an empty list is a valid choice, the desktop; press_ok sets it just before
  // ending with IDOK.
  std::optional<Items> chosen;
  HWND dialog = nullptr;
  bool initialised = false;  // the callback had BFFM_INITIALIZED
};

const Location kDesktop{Location::Kind::desktop, {}};

// An empty prefix matches every list, so without a caller's root nothing is out of bounds.
bool starts_with(const Items& items, const Items& prefix) {
  if (items.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const ShellItem &a = items[i], &b = prefix[i];
    if (a.kind != b.kind || a.drive != b.drive || a.name != b.name) return false;
  }
  return true;
}

std::optional<Location> location_of(const Items& items) { return walk(kDesktop, items); }

// The path of an absolute list, when it has one.
std::optional<std::string> path_of(const Items& items) {
  if (items.empty()) return desktop_path();
  // An item's path depends on the folder holding it, so the list is split into its parent and its
  // last item.
  auto parent = location_of(Items(items.begin(), items.end() - 1));
  return parent ? item_path(*parent, items.back()) : std::nullopt;
}

std::string name_of(const Items& items) {
  if (items.empty()) return "Desktop";
  auto parent = location_of(Items(items.begin(), items.end() - 1));
  return parent ? item_name(*parent, items.back(), SHGDN_NORMAL) : std::string();
}

// Answers 0 when there is no callback, which press_ok takes as leave to close after a failed
// validation.
int call_back(const BrowseDialog& d, UINT message, LPARAM lparam) {
  return d.info->lpfn ? d.info->lpfn(d.dialog, message, lparam, d.info->lParam) : 0;
}

// What OK would choose now: the selected line, else the folder shown.
Items selection(const BrowseDialog& d) {
  auto index = SendDlgItemMessageA(d.dialog, lst1, LB_GETCURSEL, 0, 0);
  // With a ".." line the rows are shifted by one: row 3 is entries[2]. The ".." row itself is
  // below `first` and so means the folder shown. This relies on the list box not sorting its
  // lines.
  std::size_t first = d.has_up ? 1 : 0;
  if (index == LB_ERR || std::size_t(index) < first || std::size_t(index) - first >= d.entries.size()) return d.current;
  Items out = d.current;
  out.push_back(d.entries[std::size_t(index) - first]);
  return out;
}

void selection_changed(BrowseDialog& d) {
  Items selected = selection(d);
  // Done before the callback is told, so a BFFM_ENABLEOK it sends in answer has the last word.
  if (d.info->ulFlags & BIF_RETURNONLYFSDIRS) EnableWindow(GetDlgItem(d.dialog, IDOK), path_of(selected).has_value());
  if (!d.info->lpfn || !d.initialised) return;
  LPITEMIDLIST list = make_item_list(selected);
  call_back(d, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(list));
  // The list is lent for the length of the call; a callback that wants to keep it must copy it.
  CoTaskMemFree(list);
}

// Makes `folder` the one shown, fills the list and selects the line matching `select`, if there is
// one. Both are taken by value, so a caller may pass pieces of d.current, which is replaced here.
void show_folder(BrowseDialog& d, Items folder, std::optional<ShellItem> select = std::nullopt) {
  auto location = location_of(folder);
  // A folder that cannot be reached leaves the dialog as it was; one that cannot be listed is
  // shown empty.
  if (!location) return;
  DWORD error = ERROR_SUCCESS;
  DWORD flags = SHCONTF_FOLDERS | ((d.info->ulFlags & BIF_BROWSEINCLUDEFILES) ? SHCONTF_NONFOLDERS : 0);
  auto items = list_items(*location, flags, &error);
  d.current = std::move(folder);
  d.entries = items ? std::move(*items) : Items();
  d.has_up = d.current.size() > d.root.size();
  SetDlgItemTextA(d.dialog, stc4, name_of(d.current).c_str());
  HWND list = GetDlgItem(d.dialog, lst1);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  if (d.has_up) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kUp));
  // Stays -1 when nothing matches, and LB_SETCURSEL then clears the selection.
  int selected = -1;
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    std::string shown = item_name(*location, d.entries[i], SHGDN_NORMAL);
    if (d.entries[i].is_folder()) shown = "[" + shown + "]";
    auto index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    if (select && d.entries[i].kind == select->kind && d.entries[i].drive == select->drive &&
        d.entries[i].name == select->name)
      selected = int(index);
  }
  SendMessageA(list, LB_SETCURSEL, WPARAM(selected), 0);
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the change is reported by hand.
  selection_changed(d);
}

// Opens the selected line: ".." goes up, a folder is entered.
void open_selected(BrowseDialog& d) {
  auto index = SendDlgItemMessageA(d.dialog, lst1, LB_GETCURSEL, 0, 0);
  if (index == LB_ERR) return;
  if (d.has_up && index == 0) {
    // The folder being left becomes the selected line in its parent.
    show_folder(d, Items(d.current.begin(), d.current.end() - 1), d.current.back());
    return;
  }
  Items selected = selection(d);
  // selection() gives the current folder itself when no entry is selected, so only a longer list
  // names an entry; files are not opened.
  if (selected.size() > d.current.size() && selected.back().is_folder()) show_folder(d, selected);
}

// Shows the folder holding `target` with `target` selected (or `target` itself when it is the
// root); false when it lies outside the root.
bool select_target(BrowseDialog& d, const Items& target) {
  if (!starts_with(target, d.root)) return false;
  // Having the root as prefix and the same length, the target is the root, whose parent must not
  // be shown.
  if (target.size() == d.root.size()) {
    show_folder(d, target);
    return true;
  }
  show_folder(d, Items(target.begin(), target.end() - 1), target.back());
  return true;
}

// The items a typed name stands for: a full path, or a name in the folder shown.
std::optional<Items> typed_items(const BrowseDialog& d, const std::string& text, DWORD* error) {
  // "C:\x", "\\server\x", "/x" and names starting with "::" are full; "docs" is looked up in the
  // folder shown. Whether the result lies under the root is left to press_ok.
  bool full = text.size() >= 2 && (text[1] == ':' || text[0] == '\\' || text[0] == '/' || text.rfind("::", 0) == 0);
  if (full) return text.rfind("::", 0) == 0 ? parse_name(kDesktop, text, error) : items_for_path(text, error);
  auto location = location_of(d.current);
  if (!location) return std::nullopt;
  auto relative = parse_name(*location, text, error);
  if (!relative) return std::nullopt;
  Items out = d.current;
  out.insert(out.end(), relative->begin(), relative->end());
  return out;
}

// Text in the edit box takes precedence over the list's selection. The dialog ends with IDOK only
// for a choice inside the root that meets the flags.
void press_ok(BrowseDialog& d) {
  Items chosen = selection(d);
  std::string typed = (d.info->ulFlags & BIF_EDITBOX) ? item_text(d.dialog, edt1) : std::string();
  if (!typed.empty()) {
    DWORD error = ERROR_SUCCESS;
    auto found = typed_items(d, typed, &error);
    if (!found || !starts_with(*found, d.root)) {
      if (d.info->ulFlags & BIF_VALIDATE) {
        // The callback decides: 0 closes the dialog as cancelled, anything else keeps it open for
        // another try.
        if (call_back(d, BFFM_VALIDATEFAILEDA, reinterpret_cast<LPARAM>(typed.c_str())) == 0) EndDialog(d.dialog, IDCANCEL);
        return;
      }
      char title[256] = {};
      GetWindowTextA(d.dialog, title, int(sizeof title));
      MessageBoxA(d.dialog, (typed + "\nThis folder does not exist.").c_str(), title, MB_OK | MB_ICONWARNING);
      return;
    }
    chosen = std::move(*found);
  }
  // A typed name can stand for something without a path although selection_changed looks only at
  // the list, so the flag is tested again and the dialog stays open.
  if ((d.info->ulFlags & BIF_RETURNONLYFSDIRS) && !path_of(chosen)) return;
  d.chosen = std::move(chosen);
  EndDialog(d.dialog, IDOK);
}

DialogTemplate browse_template(const BROWSEINFOA& info) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_3DLOOK;
  t.title = "Browse for Folder";
  t.has_font = true;
  t.points = 8;
  t.face = "MS Sans Serif";
  // Rectangles are left, top, right, bottom in dialog units. The status line must stay second,
  // because its style is changed below by position.
  t.items = {
      item(kStaticClass, stc1, info.lpszTitle ? info.lpszTitle : "", SS_LEFT, {6, 6, 214, 24}),
      item(kStaticClass, stc2, "", SS_LEFT, {6, 26, 214, 34}),
      item(kStaticClass, stc4, "", SS_LEFT, {6, 38, 214, 46}),
      item(kListBoxClass, lst1, "", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
           {6, 48, 214, 148}),
  };
  // The top of the button row: 152, or 168 when the edit box takes the space above. The dialog's
  // height follows as 172 or 188.
  int bottom = 152;
  if (info.ulFlags & BIF_EDITBOX) {
    t.items.push_back(item(kStaticClass, stc3, "F&older:", SS_LEFT, {6, 154, 40, 162}));
    t.items.push_back(item(kEditClass, edt1, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, {42, 152, 214, 164}));
    bottom = 168;
  }
  t.items.push_back(item(kButtonClass, IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, {104, bottom, 156, bottom + 14}));
  t.items.push_back(item(kButtonClass, IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, {162, bottom, 214, bottom + 14}));
  // The status control is hidden rather than left out, so setting its text still finds it.
  if (!(info.ulFlags & BIF_STATUSTEXT)) t.items[1].style &= ~DWORD(WS_VISIBLE);
  t.units = RECT{0, 0, 220, bottom + 20};
  return t;
}

LRESULT dialog_message(BrowseDialog& d, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case BFFM_SETSTATUSTEXTA:
      SetDlgItemTextA(d.dialog, stc2, lparam ? reinterpret_cast<LPCSTR>(lparam) : "");
      return TRUE;
    case BFFM_ENABLEOK: EnableWindow(GetDlgItem(d.dialog, IDOK), lparam != 0); return TRUE;
    case BFFM_SETSELECTIONA: {
      if (!lparam) return FALSE;
      DWORD error = ERROR_SUCCESS;
      // A nonzero wparam says that lparam is a path, zero that it is an item list.
      auto target = wparam ? items_for_path(reinterpret_cast<LPCSTR>(lparam), &error)
                           : read_item_list(reinterpret_cast<LPCITEMIDLIST>(lparam));
      return target && select_target(d, *target);
    }
    default: return FALSE;
  }
}

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lparam);
    auto& d = *reinterpret_cast<BrowseDialog*>(lparam);
    // Must come before show_folder, which finds the controls through it.
    d.dialog = dialog;
    show_folder(d, d.root);
    // The callback hears of the dialog first, then of what is selected (its own choice, when it
    // made one).
    call_back(d, BFFM_INITIALIZED, 0);
    // Set only now, so that filling the list above, or a selection the callback makes while
    // handling BFFM_INITIALIZED, does not send BFFM_SELCHANGED early.
    d.initialised = true;
    selection_changed(d);
    return TRUE;
  }
  auto* d = reinterpret_cast<BrowseDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  // Messages that arrive before WM_INITDIALOG find no state yet.
  if (!d) return FALSE;
  if (message >= BFFM_SETSTATUSTEXTA && message <= BFFM_SETSELECTIONA) {
    // A dialog procedure's own return value only says whether it handled the message; the sender's
    // answer is taken from DWLP_MSGRESULT.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, dialog_message(*d, message, wparam, lparam));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK: press_ok(*d); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case lst1:
      if (HIWORD(wparam) == LBN_SELCHANGE) selection_changed(*d);
      if (HIWORD(wparam) == LBN_DBLCLK) open_selected(*d);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace
}  // namespace norv::shell

namespace norv::desktop {

// Plays the user's part: selects `path`, unless it is empty, then reports a click on `button`. The
// command goes straight to the dialog, so a disabled OK button does not hold it back and press_ok
// makes its own checks.
void answer_folder_dialog(HWND dialog, std::string_view path, int button) {
  std::string text(path);
  if (!text.empty()) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

}  // namespace norv::desktop

using namespace norv::shell;

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info) {
  if (!info) return nullptr;
  BrowseDialog d;
  d.info = info;
  if (info->pidlRoot) {
    auto root = read_item_list(info->pidlRoot);
    // A root that cannot be read or reached ends the call before any window appears.
    if (!root || !location_of(*root)) return nullptr;
    d.root = std::move(*root);
  }
  INT_PTR result = norv::platform::user::run_modal_template(nullptr, browse_template(*info), info->hwndOwner,
                                                            dialog_proc, reinterpret_cast<LPARAM>(&d));
  // Cancelling and a dialog that could not run both end here, with the caller's fields untouched.
  if (result != IDOK || !d.chosen) return nullptr;
  if (info->pszDisplayName) {
    std::string name = name_of(*d.chosen);
    // The caller's buffer is taken to hold MAX_PATH bytes, so a longer name is cut to leave room
    // for the zero.
    std::size_t length = std::min<std::size_t>(name.size(), MAX_PATH - 1);
    std::memcpy(info->pszDisplayName, name.data(), length);
    info->pszDisplayName[length] = '\0';
  }
  if (d.chosen->empty()) {
    info->iImage = int(images::BuiltinIcon::folder);
  } else {
    auto parent = location_of(Items(d.chosen->begin(), d.chosen->end() - 1));
    IconSource source = parent ? icon_of_item(*parent, d.chosen->back()) : IconSource{};
    // The image is a number in the built-in set. An index into another module would mean nothing
    // there, so such an item reports its fallback.
    info->iImage = source.module.empty() ? source.index : int(source.fallback);
  }
  // The new list belongs to the caller, who frees it with CoTaskMemFree as selection_changed does
  // with its own.
  return make_item_list(*d.chosen);
}
