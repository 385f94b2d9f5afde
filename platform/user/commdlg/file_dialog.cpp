// GetOpenFileNameA and GetSaveFileNameA: the explorer-style dialog made of the layer's own
// controls, with the caller's hook procedure and child template, over the mapped drives.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/common_dialog_error.h"
#include "norv/desktop_test.h"
#include "shell/link_format.h"
#include "user/commdlg/file_names.h"
#include "user/commdlg/standard_items.h"
#include "user/controls/controls.h"
#include "user/dialog/dialog.h"
#include "user/dialog/dialog_modal.h"
#include "win/commdlg.h"
#include "win/crt.h"
#include "win/file.h"
#include "win/resource.h"

namespace norv::platform::user::commdlg {

namespace {

// Runs the open and save dialogs on one shared state object. run_file_dialog checks the caller's
// OPENFILENAMEA, picks the starting folder, loads a child template and runs the modal loop, in
// which dialog_proc routes commands. Changing the folder, type or typed wildcards refills the
// entry list, and OK turns the name box into full paths, checks them, writes them back and asks
// the hook before closing. The hook lives in a child dialog below the standard controls:
// notifications go to it through notify, and its CDM messages come back through hook_message.
constexpr const char* kOfnProperty = "norv.commdlg.ofn";
constexpr int kWidth = 280;  // the standard controls' area, in dialog units

struct Entry {
  std::string name;
  bool folder = false;
};

// One dialog run's state. It lives on run_file_dialog's stack, and the window keeps only a pointer
// to it in DWLP_USER, so it must outlast the modal loop.
struct FileDialog {
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  std::string folder;
  std::vector<FileFilter> filters;
  // Counts from zero, while the caller's nFilterIndex counts from one.
  std::size_t filter = 0;   // index into filters
  std::string typed_spec;   // wildcards typed in the name box replace the filter's
  std::string default_ext;  // CDM_SETDEFEXT changes it
  // Row i of the list box shows entries[i], so the two must be refilled together.
  std::vector<Entry> entries;
  std::unique_ptr<DialogTemplate> child_template;
  HINSTANCE child_instance = nullptr;
  HWND dialog = nullptr;
  // Null until add_child has run; notify sends nothing before that.
  HWND child = nullptr;
  // A CDERR or FNERR code. Nonzero makes the whole call return FALSE, and it becomes the common
  // dialog error.
  DWORD error = 0;
};

bool multiple(const FileDialog& d) { return (d.ofn->Flags & OFN_ALLOWMULTISELECT) != 0; }

bool is_folder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_file(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

DialogTemplate standard_template(const OPENFILENAMEA& ofn, bool save) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_3DLOOK;
  t.title = ofn.lpstrTitle ? ofn.lpstrTitle : (save ? "Save As" : "Open");
  t.has_font = true;
  t.points = 8;
  t.face = "MS Sans Serif";
  // There is no LBS_SORT here: a sorting list would reorder its rows, and selected_items would
  // then pick the wrong entries.
  DWORD list_style = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
  if (ofn.Flags & OFN_ALLOWMULTISELECT) list_style |= LBS_MULTIPLESEL;
  t.items = {
      item(kStaticClass, stc4, "Look &in:", SS_LEFT, {6, 8, 46, 16}),
      item(kComboBoxClass, cmb2, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, {50, 6, 210, 106}),
      item(kListBoxClass, lst1, "", list_style, {6, 24, 274, 116}),
      item(kStaticClass, stc3, "File &name:", SS_LEFT, {6, 124, 58, 132}),
      item(kEditClass, edt1, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, {60, 122, 210, 134}),
      item(kButtonClass, IDOK, save ? "&Save" : "&Open", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, {216, 121, 274, 135}),
      item(kStaticClass, stc2, save ? "Save as &type:" : "Files of &type:", SS_LEFT, {6, 142, 58, 150}),
      item(kComboBoxClass, cmb1, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, {60, 140, 210, 240}),
      item(kButtonClass, IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, {216, 139, 274, 153}),
  };
  // The height in dialog units grows with the optional rows: 158 with neither, 170 with the
  // read-only box, 174 with Help. Help is handled last, so 174 holds when both are there.
  int bottom = 158;
  if (!(ofn.Flags & OFN_HIDEREADONLY)) {
    t.items.push_back(item(kButtonClass, chx1, "Open as &read-only", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP,
                           {60, 156, 210, 166}));
    bottom = 170;
  }
  if (ofn.Flags & OFN_SHOWHELP) {
    t.items.push_back(item(kButtonClass, pshHelp, "&Help", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, {216, 156, 274, 170}));
    bottom = 174;
  }
  t.units = RECT{0, 0, kWidth, bottom};
  return t;
}

// The hook procedure's answer to a notification; nonzero from CDN_FILEOK keeps the dialog open.
LRESULT notify(FileDialog& d, UINT code) {
  // Without a child or a hook the answer is 0, which press_ok reads as consent to close.
  if (!d.child || !(d.ofn->Flags & OFN_ENABLEHOOK)) return 0;
  OFNOTIFYA note{};
  note.hdr.hwndFrom = d.dialog;
  note.hdr.idFrom = 0;
  note.hdr.code = code;
  note.lpOFN = d.ofn;
  note.pszFile = code == CDN_FILEOK ? d.ofn->lpstrFile : nullptr;
  return SendMessageA(d.child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
}

std::vector<std::string> current_patterns(const FileDialog& d) {
  // An empty result is not "no files": matches_any lets every name through when there are no
  // patterns.
  if (!d.typed_spec.empty()) return split_patterns(d.typed_spec);
  if (d.filter < d.filters.size()) return d.filters[d.filter].patterns;
  return {};
}

void fill_folder_choices(FileDialog& d) {
  HWND combo = GetDlgItem(d.dialog, cmb2);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  DWORD drives = GetLogicalDrives();
  int current = -1;
  for (int i = 0; i < 26; ++i) {
    // Bit 0 is A:, bit 2 is C:, and drives whose bit is clear get no row.
    if (!(drives & (1u << i))) continue;
    std::string root = std::string(1, char('A' + i)) + ":\\";
    // Clearing bit 0x20 makes the letter upper case, so a folder "c:\shows" still matches the root
    // "C:\".
    bool here = !d.folder.empty() && (d.folder[0] & ~0x20) == root[0];
    // The current folder stands in for its drive's entry.
    auto index = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(here ? d.folder.c_str() : root.c_str()));
    // The row number is not the drive number, as absent drives are skipped. With A:, C: and D:
    // present, C: is row 1 but carries 2, which the cmb2 handler turns back into a letter.
    SendMessageA(combo, CB_SETITEMDATA, WPARAM(index), LPARAM(i));
    if (here) current = int(index);
  }
  // When the folder is on none of the listed drives, such as a network path, current is still -1
  // and the combo box shows no selection.
  SendMessageA(combo, CB_SETCURSEL, WPARAM(current), 0);
}

void fill_list(FileDialog& d) {
  d.entries.clear();
  std::vector<Entry> files;
  std::vector<std::string> patterns = current_patterns(d);
  std::string search = d.folder;
  // The folder must not be empty here, since back() reads its last character. A root such as "C:\"
  // already ends in a separator and gets no second one.
  if (search.back() != '\\') search += '\\';
  search += '*';
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA(search.c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      // Only "." is dropped. The ".." entry stays as a folder row, which is how the list leads to
      // the parent. In a do-while loop, continue still runs FindNextFileA, so skipping an entry
      // moves on to the next.
      if (name == ".") continue;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !(d.ofn->Flags & OFN_FORCESHOWHIDDEN)) continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // Folders ignore the patterns, so the user can still walk through them under a filter such
        // as "*.txt".
        d.entries.push_back({name, true});
      } else if (matches_any(patterns, name)) {
        files.push_back({name, false});
      }
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  // Files are gathered apart and added afterwards, which puts all the folders ahead of them in the
  // list.
  d.entries.insert(d.entries.end(), files.begin(), files.end());
  HWND list = GetDlgItem(d.dialog, lst1);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const Entry& e : d.entries) {
    std::string shown = e.folder ? "[" + e.name + "]" : e.name;
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
}

void change_folder(FileDialog& d, const std::string& folder) {
  d.folder = folder;
  // Both controls are refilled before the hook hears of the change, so a CDM_GETFOLDERPATH sent
  // from its handler gets the new folder.
  fill_folder_choices(d);
  fill_list(d);
  notify(d, CDN_FOLDERCHANGE);
}

std::vector<int> selected_items(const FileDialog& d) {
  HWND list = GetDlgItem(d.dialog, lst1);
  std::vector<int> out;
  auto count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count && i < int(d.entries.size()); ++i) {
    // A multiple-selection list is asked row by row with LB_GETSEL, while a single-selection one
    // has just its current row to compare. LB_GETCURSEL gives a negative value when nothing is
    // selected, which matches no i.
    if (multiple(d) ? SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0 : SendMessageA(list, LB_GETCURSEL, 0, 0) == i)
      out.push_back(i);
  }
  return out;
}

// The selected files go to the name box, quoted when there are several.
void selection_changed(FileDialog& d) {
  std::vector<std::string> names;
  for (int i : selected_items(d))
    if (!d.entries[std::size_t(i)].folder) names.push_back(d.entries[std::size_t(i)].name);
  // Selecting only folders leaves the typed name as it was.
  if (!names.empty()) {
    std::string text;
    if (names.size() == 1) {
      text = names.front();
    } else {
      // Two files become "a.txt" "b.txt" in the box, the form typed_names splits again when OK is
      // pressed.
      for (const std::string& n : names) text += (text.empty() ? "\"" : " \"") + n + "\"";
    }
    SetDlgItemTextA(d.dialog, edt1, text.c_str());
  }
  notify(d, CDN_SELCHANGE);
}

bool warn(const FileDialog& d, const std::string& text, UINT type = MB_OK | MB_ICONWARNING) {
  char title[256] = {};
  GetWindowTextA(d.dialog, title, int(sizeof title));
  // True only for a Yes answer. A plain OK box therefore gives false, and callers that only inform
  // the user ignore the result.
  return MessageBoxA(d.dialog, text.c_str(), title, type) == IDYES;
}

// The full path of a typed name with the default extension added where it belongs.
std::string chosen_path(const FileDialog& d, std::string_view name) {
  std::string path = resolve_path(d.folder, name);
  // The test is on the caller's own lpstrDefExt: when that is null, no extension is added, even
  // after CDM_SETDEFEXT has set one.
  if (path.empty() || d.ofn->lpstrDefExt == nullptr || has_extension(path)) return path;
  // An open dialog takes an existing file as named before adding anything.
  if (!d.save && is_file(path)) return path;
  // Typed wildcards take the filter out of play, leaving default_ext alone. Otherwise, saving
  // "notes" in "C:\shows" under a "*.txt" filter gives "C:\shows\notes.txt".
  const FileFilter* filter = d.typed_spec.empty() && d.filter < d.filters.size() ? &d.filters[d.filter] : nullptr;
  std::string ext = default_extension_for(filter, d.default_ext);
  if (!ext.empty()) path += "." + ext;
  return path;
}

// One chosen shortcut stands for its target, unless the caller asks for links as they are.
std::string link_target(const FileDialog& d, const std::string& path) {
  // The length test comes first because the comparison steps back four characters from the end.
  if ((d.ofn->Flags & OFN_NODEREFERENCELINKS) || path.size() < 4 ||
      _stricmp(path.c_str() + path.size() - 4, ".lnk") != 0 || !is_file(path))
    return path;
  std::uint32_t error = 0;
  auto link = read_shell_link_file(path, &error);
  // A shortcut that cannot be read or holds no local path is returned as itself, so the user gets
  // the .lnk file.
  return link && !link->local_path.empty() ? link->local_path : path;
}

// Checks one path the way the flags ask; false keeps the dialog open (the user was told why).
bool acceptable(const FileDialog& d, const std::string& path) {
  DWORD flags = d.ofn->Flags;
  if (flags & OFN_NOVALIDATE) return true;
  // OFN_FILEMUSTEXIST implies the folder check too, and it runs first so that a wrong folder is
  // reported as such and not as a missing file.
  if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !is_folder(folder_of(path))) {
    warn(d, path + "\nPath does not exist.\nCheck the path and try again.");
    return false;
  }
  bool exists = is_file(path);
  if ((flags & OFN_FILEMUSTEXIST) && !exists) {
    warn(d, name_of(path) + "\nFile not found.\nCheck the file name and try again.");
    return false;
  }
  // The answer to the question is the result: No returns false and leaves the dialog open for
  // another name.
  if (d.save && exists && (flags & OFN_OVERWRITEPROMPT))
    return warn(d, name_of(path) + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONWARNING);
  if (!exists && (flags & OFN_CREATEPROMPT))
    return warn(d, name_of(path) + "\nThis file does not exist.\nDo you want to create it?", MB_YESNO | MB_ICONQUESTION);
  return true;
}

void press_ok(FileDialog& d) {
  std::vector<std::string> names = typed_names(item_text(d.dialog, edt1), multiple(d));
  if (names.empty()) {
    // Nothing typed: a selected folder opens, else nothing happens.
    auto selected = selected_items(d);
    // Needs exactly one selected row, so several selected folders open nothing.
    if (selected.size() == 1 && d.entries[std::size_t(selected.front())].folder) {
      change_folder(d, resolve_path(d.folder, d.entries[std::size_t(selected.front())].name));
    }
    return;
  }
  if (names.size() == 1) {
    const std::string& name = names.front();
    // Wildcards without a path, such as "*.doc", become the pattern of the list and leave the
    // dialog open. With a separator in the name they fall through and are refused as invalid
    // below.
    if (has_wildcards(name) && name.find_first_of("\\/") == std::string::npos) {
      d.typed_spec = name;
      fill_list(d);
      return;
    }
    std::string path = resolve_path(d.folder, name);
    // A typed folder, ".." included, is entered rather than returned. The box is emptied first so
    // that the next OK does not read the old text again.
    if (!path.empty() && is_folder(path)) {
      SetDlgItemTextA(d.dialog, edt1, "");
      change_folder(d, path);
      return;
    }
  }
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    std::string path = chosen_path(d, name);
    // The link is followed before the checks, so the existence and overwrite tests apply to the
    // target. With several names, links are kept as they are.
    if (names.size() == 1) path = link_target(d, path);
    // write_result stores the folder just once for several files, so every path must share the
    // first one's folder.
    if (path.empty() || has_wildcards(path) || (!paths.empty() && folder_of(path) != folder_of(paths.front()))) {
      warn(d, name + "\nThe file name is not valid.");
      return;
    }
    // Nothing has been written to the caller's structure so far in this pass, so a refused name
    // leaves lpstrFile as it was.
    if (!acceptable(d, path)) return;
    paths.push_back(path);
  }
  OPENFILENAMEA& ofn = *d.ofn;
  // A buffer that is too small ends the dialog with an error instead of asking again, since
  // another press would meet the same buffer.
  if (DWORD error = write_result(ofn, paths)) {
    d.error = error;
    EndDialog(d.dialog, IDABORT);
    return;
  }
  // With OFN_HIDEREADONLY there is no check box, and the caller's OFN_READONLY bit is left alone.
  if (GetDlgItem(d.dialog, chx1)) {
    if (IsDlgButtonChecked(d.dialog, chx1) == BST_CHECKED) {
      ofn.Flags |= OFN_READONLY;
    } else {
      ofn.Flags &= ~OFN_READONLY;
    }
  }
  std::string ext = has_extension(paths.front()) ? paths.front().substr(paths.front().rfind('.') + 1) : std::string();
  std::string wanted = ofn.lpstrDefExt ? ofn.lpstrDefExt : "";
  // Compared without regard to case: with a default of "txt", "a.TXT" clears the flag and "a.doc"
  // sets it. A null lpstrDefExt clears it as well.
  if (ofn.lpstrDefExt && _stricmp(ext.c_str(), wanted.c_str()) != 0) {
    ofn.Flags |= OFN_EXTENSIONDIFFERENT;
  } else {
    ofn.Flags &= ~OFN_EXTENSIONDIFFERENT;
  }
  ofn.nFilterIndex = d.filters.empty() ? ofn.nFilterIndex : DWORD(d.filter + 1);
  // Asked only after the path, flags and filter index are in the structure, because the hook reads
  // them there. A nonzero answer keeps the dialog open with those values already stored.
  if (notify(d, CDN_FILEOK) != 0) return;
  if (!(ofn.Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(d.folder.c_str());
  EndDialog(d.dialog, IDOK);
}

// Copies `text` for the CDM_GET messages: the size needed (with the zero) is the answer.
LRESULT answer_text(const std::string& text, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<char*>(buffer);
  if (out && size > 0) {
    // One place is kept for the zero. "a.txt" into a buffer of 4 gives "a.t", and the answer is
    // still 6, so the caller can see that the text was cut.
    std::size_t n = std::min<std::size_t>(text.size(), std::size_t(size) - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
  }
  return LRESULT(text.size() + 1);
}

LRESULT hook_message(FileDialog& d, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case CDM_GETSPEC: return answer_text(item_text(d.dialog, edt1), wparam, lparam);
    case CDM_GETFILEPATH: {
      auto names = typed_names(item_text(d.dialog, edt1), false);
      // An empty name box answers with the folder alone; with several quoted names only the first
      // is used.
      return answer_text(names.empty() ? d.folder : resolve_path(d.folder, names.front()), wparam, lparam);
    }
    case CDM_GETFOLDERPATH: return answer_text(d.folder, wparam, lparam);
    case CDM_SETCONTROLTEXT: return SetDlgItemTextA(d.dialog, int(wparam), reinterpret_cast<LPCSTR>(lparam));
    case CDM_HIDECONTROL: return ShowWindow(GetDlgItem(d.dialog, int(wparam)), SW_HIDE), TRUE;
    case CDM_SETDEFEXT:
      d.default_ext = lparam ? reinterpret_cast<LPCSTR>(lparam) : "";
      return TRUE;
    default: return -1;
  }
}

INT_PTR CALLBACK child_proc(HWND child, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_INITDIALOG brings the pointer, so messages the child gets earlier find no property and
  // never reach the hook.
  if (message == WM_INITDIALOG) SetPropA(child, kOfnProperty, reinterpret_cast<HANDLE>(lparam));
  auto* ofn = reinterpret_cast<OPENFILENAMEA*>(GetPropA(child, kOfnProperty));
  // The pointer was fetched just above, before the property goes, so the hook still receives
  // WM_NCDESTROY.
  if (message == WM_NCDESTROY) RemovePropA(child, kOfnProperty);
  if (!ofn || !(ofn->Flags & OFN_ENABLEHOOK) || !ofn->lpfnHook) return message == WM_INITDIALOG;
  return INT_PTR(ofn->lpfnHook(child, message, wparam, lparam));
}

// The caller's child dialog goes below the standard controls; the dialog grows to hold it.
bool add_child(FileDialog& d) {
  // A hook without a template still needs a window to receive its notifications, so an empty child
  // is made for it.
  DialogTemplate empty;
  empty.style = WS_CHILD | DS_CONTROL | DS_3DLOOK;
  const DialogTemplate& t = d.child_template ? *d.child_template : empty;
  HWND child = create_dialog(d.child_instance, t, d.dialog, child_proc, reinterpret_cast<LPARAM>(d.ofn), false);
  if (!child) return false;
  d.child = child;
  RECT standard{0, 0, kWidth, 0};
  RECT all{};
  GetClientRect(d.dialog, &all);
  MapDialogRect(d.dialog, &standard);
  RECT own{};
  GetWindowRect(child, &own);
  int child_width = own.right - own.left, child_height = own.bottom - own.top;
  int top = all.bottom;
  SetWindowPos(child, HWND_BOTTOM, 0, top, child_width, child_height, SWP_NOACTIVATE);
  // The dialog widens only for a child wider than the client area, and always grows by the child's
  // height. A 420 by 260 client area with a 500 by 80 child becomes 500 by 340; adding just the
  // differences to the frame keeps its borders and caption.
  int width = std::max<int>(all.right, child_width);
  int height = top + child_height;
  RECT frame{};
  GetWindowRect(d.dialog, &frame);
  SetWindowPos(d.dialog, nullptr, 0, 0, frame.right - frame.left + (width - all.right),
               frame.bottom - frame.top + (height - all.bottom), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(child, SW_SHOWNA);
  return true;
}

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // Must be set before other messages can be served: until then the lookup below gives null and
    // they are left unhandled.
    SetWindowLongPtrA(dialog, DWLP_USER, lparam);
    FileDialog& d = *reinterpret_cast<FileDialog*>(lparam);
    d.dialog = dialog;
    HWND types = GetDlgItem(dialog, cmb1);
    for (const FileFilter& f : d.filters)
      SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
    SendMessageA(types, CB_SETCURSEL, WPARAM(d.filter), 0);
    if (d.ofn->Flags & OFN_READONLY) CheckDlgButton(dialog, chx1, BST_CHECKED);
    if (!(d.ofn->Flags & OFN_SHOWHELP)) ShowWindow(GetDlgItem(dialog, pshHelp), SW_HIDE);
    // The scan is bounded by nMaxFile, so a caller's buffer without a terminating zero is not
    // overrun. Only the name part is shown, as starting_folder has already used the folder part.
    std::string initial(d.ofn->lpstrFile, strnlen(d.ofn->lpstrFile, d.ofn->nMaxFile));
    SetDlgItemTextA(dialog, edt1, name_of(initial).c_str());
    fill_folder_choices(d);
    fill_list(d);
    // The child comes after the first fill and before the notifications, which need it in order to
    // arrive.
    if ((d.ofn->Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) && !add_child(d)) {
      d.error = CDERR_DIALOGFAILURE;
      EndDialog(dialog, IDABORT);
      return FALSE;
    }
    focus_dialog_control(dialog, GetDlgItem(dialog, edt1));
    if (auto state = dialog_state(dialog)) state->saved_focus = GetDlgItem(dialog, edt1);
    notify(d, CDN_INITDONE);
    notify(d, CDN_FOLDERCHANGE);
    // FALSE tells the dialog manager that the focus has already been set, here to the name box.
    return FALSE;
  }
  auto* d = reinterpret_cast<FileDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (!d) return FALSE;
  if (message >= CDM_FIRST && message <= CDM_LAST) {
    // A dialog procedure's return value only says whether the message was handled; the sender's
    // actual answer travels in DWLP_MSGRESULT.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, hook_message(*d, message, wparam, lparam));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = LOWORD(wparam), code = HIWORD(wparam);
  switch (id) {
    case IDOK: press_ok(*d); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case pshHelp: notify(*d, CDN_HELP); return TRUE;
    case lst1:
      if (code == LBN_SELCHANGE) selection_changed(*d);
      if (code == LBN_DBLCLK) {
        auto selected = selected_items(*d);
        if (selected.size() == 1 && d->entries[std::size_t(selected.front())].folder) {
          SetDlgItemTextA(dialog, edt1, "");
          change_folder(*d, resolve_path(d->folder, d->entries[std::size_t(selected.front())].name));
        } else if (!selected.empty()) {
          // press_ok reads the name box, not the list, so it relies on the selection change having
          // put the file's name there.
          press_ok(*d);
        }
      }
      return TRUE;
    case cmb1:
      if (code == CBN_SELCHANGE) {
        auto chosen = SendDlgItemMessageA(dialog, cmb1, CB_GETCURSEL, 0, 0);
        if (chosen >= 0) {
          d->filter = std::size_t(chosen);
          // Typed wildcards would otherwise go on overriding the newly chosen type.
          d->typed_spec.clear();
          d->ofn->nFilterIndex = DWORD(chosen + 1);
          fill_list(*d);
          notify(*d, CDN_TYPECHANGE);
        }
      }
      return TRUE;
    case cmb2:
      if (code == CBN_SELCHANGE) {
        auto chosen = SendDlgItemMessageA(dialog, cmb2, CB_GETCURSEL, 0, 0);
        if (chosen >= 0) {
          auto drive = SendDlgItemMessageA(dialog, cmb2, CB_GETITEMDATA, WPARAM(chosen), 0);
          std::string root = std::string(1, char('A' + drive)) + ":\\";
          // The current drive's row shows the current folder, so choosing it again stays there
          // instead of jumping to the root.
          if (!d->folder.empty() && (d->folder[0] & ~0x20) == root[0]) return TRUE;
          change_folder(*d, root);
        }
      }
      return TRUE;
    default: return FALSE;
  }
}

std::string current_folder() {
  char buffer[MAX_PATH] = {};
  DWORD n = GetCurrentDirectoryA(DWORD(sizeof buffer), buffer);
  // A result as large as the buffer or larger is the size needed, not a length copied, so it falls
  // back to "C:\" like a failure.
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string("C:\\");
}

// Where the dialog starts: the folder of the name passed in, else the initial folder, else the
// current folder.
std::string starting_folder(const OPENFILENAMEA& ofn) {
  std::string initial(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile));
  std::string here = current_folder();
  if (initial.find_first_of("\\/") != std::string::npos) {
    // For a name like "\a.txt" folder_of gives an empty string, and "\" then stands for the root
    // of the current drive.
    std::string folder = resolve_path(here, folder_of(initial).empty() ? "\\" : folder_of(initial));
    if (is_folder(folder)) return folder;
  }
  if (ofn.lpstrInitialDir && *ofn.lpstrInitialDir) {
    std::string folder = resolve_path(here, ofn.lpstrInitialDir);
    if (is_folder(folder)) return folder;
  }
  return here;
}

DWORD load_child_template(const OPENFILENAMEA& ofn, FileDialog& d) {
  if (ofn.Flags & OFN_ENABLETEMPLATEHANDLE) {
    if (!ofn.hInstance) return CDERR_NOHINSTANCE;
    // With this flag hInstance is the address of the template itself. Its size is not known, hence
    // SIZE_MAX, and child_instance stays null.
    auto t = read_dialog_template(reinterpret_cast<const std::uint8_t*>(ofn.hInstance), SIZE_MAX);
    if (!t) return CDERR_LOADRESFAILURE;
    d.child_template = std::make_unique<DialogTemplate>(std::move(*t));
    return 0;
  }
  if (!(ofn.Flags & OFN_ENABLETEMPLATE)) return 0;
  if (!ofn.lpTemplateName) return CDERR_NOTEMPLATE;
  std::size_t size = 0;
  const std::uint8_t* data = find_dialog_resource(ofn.hInstance, ofn.lpTemplateName, &size);
  if (!data) return CDERR_FINDRESFAILURE;
  auto t = read_dialog_template(data, size);
  if (!t) return CDERR_LOADRESFAILURE;
  d.child_template = std::make_unique<DialogTemplate>(std::move(*t));
  d.child_instance = ofn.hInstance;
  return 0;
}

BOOL run_file_dialog(LPOPENFILENAMEA ofn, bool save) {
  // Cleared at the start, so that after FALSE a zero error means the user cancelled and a nonzero
  // one means failure.
  set_common_dialog_error(0);
  if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEA) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A)) {
    set_common_dialog_error(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    set_common_dialog_error(CDERR_INITIALIZATION);
    return FALSE;
  }
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
    set_common_dialog_error(CDERR_NOHOOK);
    return FALSE;
  }
  FileDialog d;
  d.ofn = ofn;
  d.save = save;
  d.filters = parse_filters(ofn->lpstrFilter);
  // An index of 2 among three filters selects filters[1]; 0 or an index past the end selects the
  // first.
  if (ofn->nFilterIndex > 0 && ofn->nFilterIndex <= d.filters.size()) d.filter = ofn->nFilterIndex - 1;
  d.default_ext = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
  d.folder = starting_folder(*ofn);
  if (DWORD error = load_child_template(*ofn, d)) {
    set_common_dialog_error(error);
    return FALSE;
  }
  INT_PTR result = run_modal_template(nullptr, standard_template(*ofn, save), ofn->hwndOwner, dialog_proc,
                                      reinterpret_cast<LPARAM>(&d));
  if (result == -1) d.error = CDERR_DIALOGFAILURE;
  set_common_dialog_error(d.error);
  return result == IDOK && d.error == 0 ? TRUE : FALSE;
}

}  // namespace

}  // namespace norv::platform::user::commdlg

namespace norv::desktop {

void answer_file_dialog(HWND dialog, std::string_view file_name, int button) {
  std::string name(file_name);
  SetDlgItemTextA(dialog, edt1, name.c_str());
  // Sent, not posted, so the button's handling has finished when this returns.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

}  // namespace norv::desktop

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return norv::platform::user::commdlg::run_file_dialog(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return norv::platform::user::commdlg::run_file_dialog(ofn, true); }
