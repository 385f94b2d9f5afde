// The shell namespace over a drive made for the test: the desktop and its drives level, folder
// listings compared with FindFirstFileA and the open dialog, names, parsing, attributes, order,
// item icons, the special folders, and lists that are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/utf16.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "user/images/icon_objects.h"
#include "win/commdlg.h"
#include "win/file.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/shellapi.h"
#include "win/shlobj.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;

// Releases a COM object at the end of a scope.
template <class T>
struct Held {
  // Owns one reference. Held{bind(...)} takes over the one that bind returns; two Helds on the
  // same pointer would release it twice.
  T* object = nullptr;
  ~Held() {
    if (object) object->Release();
  }
  T* operator->() const { return object; }
  // For calls that return an object through a pointer. It does not release what is already held,
  // so use it only on an empty holder.
  T** out() { return &object; }
};

struct HeldList {
  LPITEMIDLIST list = nullptr;
  // CoTaskMemFree ignores null, so a holder that was never filled is fine here.
  ~HeldList() { CoTaskMemFree(list); }
};

// The result is a writable buffer, which ParseDisplayName asks for. Used as wide(...).data()
// inside a call, the temporary lives until the whole statement ends, long enough for the call but
// not for keeping the pointer.
std::u16string wide(const std::string& text) { return norv::platform::utf16_from_utf8(text); }

// Reads either form of a returned name as UTF-8. The wide form is allocated for the caller and
// freed here, so call this once per STRRET; its pointer is dangling afterwards.
std::string text_of(STRRET& name) {
  if (name.uType == STRRET_CSTR) return name.cStr;
  EXPECT_EQ(name.uType, STRRET_WSTR);
  std::string out = norv::platform::utf8_from_utf16(name.pOleStr);
  CoTaskMemFree(name.pOleStr);
  return out;
}

// A failure is recorded but does not stop the test; the caller then gets an empty string.
std::string name_of(IShellFolder* folder, LPCITEMIDLIST list, DWORD flags) {
  STRRET name{};
  HRESULT hr = folder->GetDisplayNameOf(list, flags, &name);
  EXPECT_EQ(hr, S_OK);
  return SUCCEEDED(hr) ? text_of(name) : std::string();
}

// The content is `size` letters x, so the sizes given in SetUp are the exact file sizes that the
// column comparison relies on.
void make_file(const fs::path& path, std::size_t size = 0) { std::ofstream(path, std::ios::binary) << std::string(size, 'x'); }

class ShellNamespace : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drive D: of this test: folders and files of each kind, a hidden one and a sub-tree.
    drive_ = norv::test::fresh_dir("namespace-drive");
    // Maps D: to the fresh folder through the environment. This comes before the desktop object is
    // fetched and before any path on D: is used.
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
    fs::create_directories(drive_ / "Alpha" / "Deep");
    fs::create_directories(drive_ / "zed");
    make_file(drive_ / "Alpha" / "inner.txt", 5);
    make_file(drive_ / "Alpha" / "Deep" / "deepest.jpg", 1);
    make_file(drive_ / "beta.jpg", 300);
    make_file(drive_ / "Gamma.wav", 20);
    make_file(drive_ / "notes.TXT", 10);
    make_file(drive_ / "to notes.lnk", 1);
    make_file(drive_ / ".hidden", 1);
    // With no write permission left for anyone, this file is the read-only item of the attribute
    // test.
    fs::permissions(drive_ / "notes.TXT", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ASSERT_EQ(SHGetDesktopFolder(desktop_.out()), S_OK);
  }
  void TearDown() override {
    // Also done here so that a hook does not outlive a test that stopped early; the hooks capture
    // locals of the test by reference.
    norv::desktop::set_modal_dialog_hook({});
    unsetenv("NORV_DRIVE_D");
  }

  // The folder object of a Windows path, through the desktop.
  IShellFolder* bind(const std::string& path) {
    HeldList list;
    ULONG eaten = 0;
    std::u16string name = wide(path);
    EXPECT_EQ(desktop_->ParseDisplayName(nullptr, nullptr, name.data(), &eaten, &list.list, nullptr), S_OK) << path;
    IShellFolder* folder = nullptr;
    EXPECT_EQ(desktop_->BindToObject(list.list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);
    return folder;
  }

  // A folder's items in the layer's listing order: their names in the folder and attributes.
  struct Listed {
    std::string name;
    ULONG attributes;
  };
  // Fetches the items one at a time. Each is named and asked for its attributes while its list is
  // alive, then freed, so the result holds plain data only.
  std::vector<Listed> list(IShellFolder* folder, DWORD flags) {
    Held<IEnumIDList> items;
    EXPECT_EQ(folder->EnumObjects(nullptr, flags, items.out()), S_OK);
    std::vector<Listed> out;
    for (;;) {
      LPITEMIDLIST item = nullptr;
      ULONG fetched = 0;
      // Anything but S_OK ends the loop: S_FALSE at the end of the items, or an error.
      if (items->Next(1, &item, &fetched) != S_OK) break;
      // All bits set asks for every attribute; the call clears those the item does not have.
      ULONG attributes = 0xFFFFFFFF;
      EXPECT_EQ(folder->GetAttributesOf(1, &item, &attributes), S_OK);
      out.push_back({name_of(folder, item, SHGDN_INFOLDER | SHGDN_FORPARSING), attributes});
      CoTaskMemFree(item);
    }
    return out;
  }

  fs::path drive_;
  Held<IShellFolder> desktop_;
};

// A folder's entries in three ways, folders first, each part in listing order.
struct Listing {
  std::vector<std::string> folders, files;
  // Compares the vectors element by element, so two listings are equal only if the order agrees
  // too.
  bool operator==(const Listing&) const = default;
};

// Lets a failed comparison print the names, with folders in brackets, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Listing& l) {
  for (const auto& f : l.folders) out << "[" << f << "] ";
  for (const auto& f : l.files) out << f << " ";
  return out;
}

// The reference listing, read through FindFirstFileA. A folder that cannot be searched gives an
// empty listing, not a failure.
Listing listing_by_find(const std::string& folder) {
  Listing out;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    std::string name = found.cFileName;
    // The dot entries are not items of a shell folder, and hidden files are left out because the
    // shell listing is made without SHCONTF_INCLUDEHIDDEN.
    if (name == "." || name == ".." || (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) continue;
    ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? out.folders : out.files).push_back(name);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return out;
}

Listing listing_by_dialog(const std::string& folder) {
  Listing out;
  // The hook runs while GetOpenFileNameA has its dialog up. It copies the file list box into `out`
  // and then ends the dialog, so nobody has to answer it.
  norv::desktop::set_modal_dialog_hook([&out](HWND dialog) {
    HWND box = GetDlgItem(dialog, lst1);
    auto count = int(SendMessageA(box, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[MAX_PATH] = {};
      SendMessageA(box, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      std::string name = text;
      // The list box shows folders in brackets: "[Alpha]" has 7 characters, and taking 5 from
      // position 1 gives "Alpha". The entry "[..]" for the parent is dropped, as the other two
      // listings have none.
      if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        if (name != "[..]") out.folders.push_back(name.substr(1, name.size() - 2));
      } else {
        out.files.push_back(name);
      }
    }
    EndDialog(dialog, IDCANCEL);
  });
  char file[MAX_PATH] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  // The filter list ends with two zeros: the one written here and the literal's own.
  ofn.lpstrFilter = "All files\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = folder.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
  // False is the expected answer, because the hook closes the dialog with IDCANCEL.
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  // The hook refers to the local `out`, so it has to be gone before this function returns.
  norv::desktop::set_modal_dialog_hook({});
  return out;
}

TEST_F(ShellNamespace, ListsTheDriveTreeAsFindFirstFileAndTheOpenDialogDo) {
  // The drive's root, a folder with a sub-folder, one with a single file, and an empty one.
  for (const std::string folder : {"D:\\", "D:\\Alpha", "D:\\Alpha\\Deep", "D:\\zed"}) {
    SCOPED_TRACE(folder);
    Held<IShellFolder> shell_folder{bind(folder)};
    ASSERT_NE(shell_folder.object, nullptr);
    Listing by_shell;
    for (const Listed& item : list(shell_folder.object, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS))
      ((item.attributes & SFGAO_FOLDER) ? by_shell.folders : by_shell.files).push_back(item.name);
    EXPECT_EQ(by_shell, listing_by_find(folder));
    EXPECT_EQ(by_shell, listing_by_dialog(folder));
  }
  // The root of D: as the drive's entries: "Alpha", "zed" and four files.
  Held<IShellFolder> root{bind("D:\\")};
  std::vector<std::string> names;
  for (const Listed& item : list(root.object, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS)) names.push_back(item.name);
  // The enumerator's raw order is by name without regard to case and does not put folders first:
  // "zed" comes last, after the files. ".hidden" is missing because it was not asked for.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta.jpg", "Gamma.wav", "notes.TXT", "to notes.lnk", "zed"}));
}

TEST_F(ShellNamespace, ContentFlagsChooseFoldersFilesAndHiddenEntries) {
  Held<IShellFolder> root{bind("D:\\")};
  struct Case {
    DWORD flags;
    std::vector<std::string> names;
  };
  // Without either of the two kind flags nothing is listed, and SHCONTF_INCLUDEHIDDEN only adds to
  // the kinds chosen.
  const Case cases[] = {
      {SHCONTF_FOLDERS, {"Alpha", "zed"}},
      {SHCONTF_NONFOLDERS, {"beta.jpg", "Gamma.wav", "notes.TXT", "to notes.lnk"}},
      {SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, {".hidden", "beta.jpg", "Gamma.wav", "notes.TXT", "to notes.lnk"}},
      {0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags);
    std::vector<std::string> names;
    for (const Listed& item : list(root.object, c.flags)) names.push_back(item.name);
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(ShellNamespace, TheDrivesLevelHoldsTheMappedDrivesAsTheOpenDialogShowsThem) {
  HeldList drives;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives.list), S_OK);
  Held<IShellFolder> level;
  ASSERT_EQ(desktop_->BindToObject(drives.list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(level.out())), S_OK);
  std::vector<std::string> roots;
  for (const Listed& item : list(level.object, SHCONTF_FOLDERS)) {
    roots.push_back(item.name);
    // Both bits must be set, so the result is compared with the whole mask; testing for non-zero
    // would accept just one of them.
    EXPECT_EQ(item.attributes & (SFGAO_FILESYSTEM | SFGAO_FOLDER), SFGAO_FILESYSTEM | SFGAO_FOLDER);
  }
  EXPECT_EQ(roots, (std::vector<std::string>{"C:\\", "D:\\"}));
  // The open dialog's drive list: one entry per drive, in the same order.
  std::vector<char> dialog_drives;
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    HWND combo = GetDlgItem(dialog, cmb2);
    auto count = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    // The item data is the drive's number counted from A as 0, so 2 becomes 'C' and 3 becomes 'D'.
    for (int i = 0; i < count; ++i) dialog_drives.push_back(char('A' + SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0)));
    EndDialog(dialog, IDCANCEL);
  });
  char file[MAX_PATH] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = "D:\\";
  GetOpenFileNameA(&ofn);
  EXPECT_EQ(dialog_drives, (std::vector<char>{'C', 'D'}));
  // Nothing but folders there.
  EXPECT_TRUE(list(level.object, SHCONTF_NONFOLDERS).empty());
}

TEST_F(ShellNamespace, TheDesktopIsOneObjectOverTheDrivesLevelAndTheDesktopFolder) {
  Held<IShellFolder> again;
  ASSERT_EQ(SHGetDesktopFolder(again.out()), S_OK);
  // Two calls return the same pointer, but each brings a reference of its own, so both holders
  // release.
  EXPECT_EQ(again.object, desktop_.object);
  char desktop_folder[MAX_PATH] = {};
  // TRUE asks for the folder to be created if needed; CreateDirectoryA below makes only the last
  // level.
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, desktop_folder, CSIDL_DESKTOPDIRECTORY, TRUE));
  std::string on_desktop = std::string(desktop_folder) + "\\Holiday";
  ASSERT_TRUE(CreateDirectoryA(on_desktop.c_str(), nullptr));
  auto items = list(desktop_.object, SHCONTF_FOLDERS);
  // Just the drives level and the new folder, so the desktop folder must hold no other folder when
  // the test starts.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
  // The mask covers both bits and only the ancestor bit is expected: the drives level is no place
  // in the file system itself but leads to some.
  EXPECT_EQ(items[0].attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR), SFGAO_FILESYSANCESTOR);
  EXPECT_EQ(items[1].name, "Holiday");
  // The desktop's own names and path.
  HeldList empty;
  // The desktop is the root of the namespace, so its own list is empty. The desktop folder names
  // itself when given that list.
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &empty.list), S_OK);
  EXPECT_EQ(name_of(desktop_.object, empty.list, SHGDN_NORMAL), "Desktop");
  EXPECT_EQ(name_of(desktop_.object, empty.list, SHGDN_FORPARSING), desktop_folder);
  char path[MAX_PATH] = {};
  ASSERT_TRUE(SHGetPathFromIDListA(empty.list, path));
  EXPECT_STREQ(path, desktop_folder);
  // A desktop item's path lies in the desktop folder.
  Held<IShellFolder> holiday;
  HeldList list_of_holiday;
  // A name with no drive, parsed from the desktop, is looked up in the desktop folder.
  ASSERT_EQ(desktop_->ParseDisplayName(nullptr, nullptr, wide("Holiday").data(), nullptr, &list_of_holiday.list, nullptr),
            S_OK);
  ASSERT_TRUE(SHGetPathFromIDListA(list_of_holiday.list, path));
  EXPECT_EQ(std::string(path), on_desktop);
}

TEST_F(ShellNamespace, NamesAndPathsOfEachKindOfItem) {
  struct Case {
    const char* parse;      // from the desktop; null: the drives level
    const char* normal;     // SHGDN_NORMAL
    const char* parsing;    // SHGDN_FORPARSING
    const char* in_folder;  // SHGDN_INFOLDER | SHGDN_FORPARSING
    const char* path;       // SHGetPathFromIDListA, null when none
  };
  // The drive's display name is built from the name of the folder it maps to, "namespace-drive",
  // with the letter after it. "d:\\ALPHA" shows that a list carries the spelling on disk and not
  // the one that was typed.
  const Case cases[] = {
      {nullptr, "My Computer", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}",
       nullptr},
      {"D:", "namespace-drive (D:)", "D:\\", "D:\\", "D:\\"},
      {"d:\\ALPHA", "Alpha", "D:\\Alpha", "Alpha", "D:\\Alpha"},
      {"D:\\Alpha\\Deep\\deepest.jpg", "deepest.jpg", "D:\\Alpha\\Deep\\deepest.jpg", "deepest.jpg",
       "D:\\Alpha\\Deep\\deepest.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parse ? c.parse : "drives level");
    HeldList list;
    if (c.parse) {
      ULONG eaten = 0;
      std::u16string name = wide(c.parse);
      ASSERT_EQ(desktop_->ParseDisplayName(nullptr, nullptr, name.data(), &eaten, &list.list, nullptr), S_OK);
      // The whole input counts as consumed, for example 2 characters for "D:".
      EXPECT_EQ(eaten, name.size());
    } else {
      ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &list.list), S_OK);
    }
    // The desktop names a whole list by its last item.
    EXPECT_EQ(name_of(desktop_.object, list.list, SHGDN_NORMAL), c.normal);
    EXPECT_EQ(name_of(desktop_.object, list.list, SHGDN_FORPARSING), c.parsing);
    EXPECT_EQ(name_of(desktop_.object, list.list, SHGDN_FORPARSING | SHGDN_INFOLDER), c.in_folder);
    // Filled beforehand to show that a list with no path empties the buffer instead of leaving it
    // alone.
    char path[MAX_PATH] = "unchanged";
    EXPECT_EQ(SHGetPathFromIDListA(list.list, path) != FALSE, c.path != nullptr);
    EXPECT_STREQ(path, c.path ? c.path : "");
  }
}

TEST_F(ShellNamespace, ParsingNamesFromEachLevel) {
  Held<IShellFolder> drives;
  {
    HeldList list;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &list.list), S_OK);
    ASSERT_EQ(desktop_->BindToObject(list.list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(drives.out())), S_OK);
  }
  Held<IShellFolder> alpha{bind("D:\\Alpha")};
  struct Case {
    const char* what;
    IShellFolder* from;
    const char* name;
    HRESULT result;
    // Null where parsing fails. Otherwise it is the full path even when the name was relative to
    // the folder it was parsed from.
    const char* path;  // of the list made
  };
  const Case cases[] = {
      {"full path", desktop_.object, "D:\\Alpha\\inner.txt", S_OK, "D:\\Alpha\\inner.txt"},
      {"forward slashes, doubled", desktop_.object, "D:/Alpha//inner.txt", S_OK, "D:\\Alpha\\inner.txt"},
      {"other case", desktop_.object, "d:\\alpha\\INNER.TXT", S_OK, "D:\\Alpha\\inner.txt"},
      {"drives level name", desktop_.object, "::{20d04fe0-3aea-1069-a2d8-08002b30309d}\\D:\\zed", S_OK, "D:\\zed"},
      {"missing file", desktop_.object, "D:\\Alpha\\gone.txt", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr},
      {"file as a folder", desktop_.object, "D:\\beta.jpg\\x", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), nullptr},
      {"unmapped drive", desktop_.object, "Q:\\x", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), nullptr},
      {"dot dot", desktop_.object, "D:\\Alpha\\..\\zed", HRESULT_FROM_WIN32(ERROR_INVALID_NAME), nullptr},
      {"empty", desktop_.object, "", HRESULT_FROM_WIN32(ERROR_INVALID_NAME), nullptr},
      {"drives level: a drive", drives.object, "D:\\zed", S_OK, "D:\\zed"},
      {"drives level: no drive", drives.object, "zed", HRESULT_FROM_WIN32(ERROR_INVALID_NAME), nullptr},
      {"folder: relative", alpha.object, "Deep\\deepest.jpg", S_OK, "D:\\Alpha\\Deep\\deepest.jpg"},
      {"folder: full path refused", alpha.object, "D:\\zed", HRESULT_FROM_WIN32(ERROR_INVALID_NAME), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeldList list;
    std::u16string name = wide(c.name);
    // Goes in as the set of attributes asked for and comes back with only those the item has.
    ULONG attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM;
    ASSERT_EQ(c.from->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &list.list, &attributes), c.result);
    if (c.result != S_OK) {
      // A refused name must leave the list pointer null, so a caller can free it without checking.
      EXPECT_EQ(list.list, nullptr);
      continue;
    }
    STRRET text{};
    ASSERT_EQ(c.from->GetDisplayNameOf(list.list, SHGDN_FORPARSING, &text), S_OK);
    EXPECT_EQ(text_of(text), c.path);
    // A shortcut that fits these cases only: every file in the table has a dot in its path and no
    // folder has. A new case such as a folder "a.b" would break it.
    bool folder = std::string(c.path).find('.') == std::string::npos;
    EXPECT_EQ(attributes, folder ? SFGAO_FOLDER | SFGAO_FILESYSTEM : SFGAO_FILESYSTEM);
  }
}

TEST_F(ShellNamespace, AttributesTellFoldersFilesLinksHiddenAndReadOnlyItems) {
  Held<IShellFolder> root{bind("D:\\")};
  struct Case {
    const char* name;
    // Bits that must be present and bits that must be absent. A bit named in neither is not
    // checked.
    ULONG set, clear;
  };
  // These rows lean on SetUp: "Alpha" has sub-folders because of "Deep", and "notes.TXT" is
  // read-only because its write permission was removed.
  const Case cases[] = {
      {"Alpha", SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER | SFGAO_CANRENAME,
       SFGAO_LINK | SFGAO_HIDDEN | SFGAO_READONLY},
      {"beta.jpg", SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANDELETE, SFGAO_FOLDER | SFGAO_LINK | SFGAO_HIDDEN},
      {"notes.TXT", SFGAO_FILESYSTEM | SFGAO_READONLY, SFGAO_FOLDER | SFGAO_HIDDEN},
      {"to notes.lnk", SFGAO_FILESYSTEM | SFGAO_LINK, SFGAO_FOLDER},
      {".hidden", SFGAO_FILESYSTEM | SFGAO_HIDDEN, SFGAO_FOLDER},
  };
  auto items = list(root.object, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto it = std::find_if(items.begin(), items.end(), [&](const Listed& l) { return l.name == c.name; });
    // Has to stop the test when the name is missing, since the iterator is dereferenced right
    // after.
    ASSERT_NE(it, items.end());
    EXPECT_EQ(it->attributes & c.set, c.set);
    EXPECT_EQ(it->attributes & c.clear, 0u);
  }
  // Several items: what all of them have. Validation finds an item that went away.
  HeldList alpha, beta;
  ASSERT_EQ(root->ParseDisplayName(nullptr, nullptr, wide("Alpha").data(), nullptr, &alpha.list, nullptr), S_OK);
  ASSERT_EQ(root->ParseDisplayName(nullptr, nullptr, wide("beta.jpg").data(), nullptr, &beta.list, nullptr), S_OK);
  LPCITEMIDLIST both[] = {alpha.list, beta.list};
  // For several items the answer is the intersection: both are in the file system, but only
  // "Alpha" is a folder, so the folder bit is cleared.
  ULONG common = SFGAO_FOLDER | SFGAO_FILESYSTEM;
  ASSERT_EQ(root->GetAttributesOf(2, both, &common), S_OK);
  EXPECT_EQ(common, SFGAO_FILESYSTEM);
  // The list made earlier still describes the file, so only a call with SFGAO_VALIDATE looks at
  // the disk and notices that it is gone.
  fs::remove(drive_ / "beta.jpg");
  ULONG validated = SFGAO_VALIDATE | SFGAO_FILESYSTEM;
  EXPECT_EQ(root->GetAttributesOf(1, &beta.list, &validated), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(ShellNamespace, CompareIDsPutsFoldersFirstThenOrdersByTheColumn) {
  Held<IShellFolder> root{bind("D:\\")};
  // The caller owns the returned list and frees it; the loop below does so for both sides of each
  // comparison.
  auto parse = [&](const char* name) {
    LPITEMIDLIST list = nullptr;
    EXPECT_EQ(root->ParseDisplayName(nullptr, nullptr, wide(name).data(), nullptr, &list, nullptr), S_OK);
    return list;
  };
  struct Case {
    const char* first;
    const char* second;
    // Column 0 compares names and column 1 sizes. In the size row beta.jpg has 300 bytes and
    // Gamma.wav 20, the opposite of their order by name.
    LPARAM column;
    int sign;
  };
  const Case cases[] = {
      {"zed", "beta.jpg", 0, -1},         // folders first
      {"beta.jpg", "Gamma.wav", 0, -1},   // then names without regard to case
      {"Gamma.wav", "beta.jpg", 0, 1},
      {"beta.jpg", "beta.jpg", 0, 0},
      {"Gamma.wav", "beta.jpg", 1, -1},   // sizes: 20 before 300
      {"Alpha\\inner.txt", "Alpha", 0, 1},  // deeper after its folder
      {"Alpha\\Deep", "Alpha\\inner.txt", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " / " << c.second << " column " << c.column);
    LPITEMIDLIST a = parse(c.first), b = parse(c.second);
    HRESULT hr = root->CompareIDs(c.column, a, b);
    EXPECT_TRUE(SUCCEEDED(hr));
    // The order is a signed 16-bit number in the low half of the HRESULT. Without the cast to
    // short, -1 would be read as 65535 and taken for "after".
    int result = short(HRESULT_CODE(hr));
    // Only the sign has a meaning, so any positive or negative number is reduced to 1 or -1 before
    // the comparison.
    EXPECT_EQ(result < 0 ? -1 : result > 0 ? 1 : 0, c.sign);
    CoTaskMemFree(a);
    CoTaskMemFree(b);
  }
}

TEST_F(ShellNamespace, SpecialFolderLocationsNameTheSpecialFolders) {
  for (int csidl : {CSIDL_DESKTOP, CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, CSIDL_PERSONAL}) {
    SCOPED_TRACE(testing::Message() << "folder " << csidl);
    char expected[MAX_PATH] = {};
    // Created if missing, so the location asked for next refers to a folder that exists.
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, expected, csidl, TRUE));
    HeldList list;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, csidl, &list.list), S_OK);
    char path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDListA(list.list, path));
    EXPECT_STREQ(path, expected);
  }
  char programs[MAX_PATH] = {}, common[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, programs, CSIDL_PROGRAMS, FALSE));
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, common, CSIDL_COMMON_PROGRAMS, FALSE));
  EXPECT_STREQ(programs, common);  // one user: one programs menu
  // A non-null start value, never dereferenced, proves that the failing call itself sets the
  // pointer to null.
  LPITEMIDLIST list = reinterpret_cast<LPITEMIDLIST>(1);
  EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, 0x7F, &list), E_INVALIDARG);
  EXPECT_EQ(list, nullptr);
  char path[MAX_PATH];
  // The drives level is not a folder on disk, so it has no path to return.
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_DRIVES, FALSE));
}

TEST_F(ShellNamespace, EnumeratorsHandOutTheRestAndStartOver) {
  Held<IShellFolder> root{bind("D:\\")};
  Held<IEnumIDList> items;
  ASSERT_EQ(root->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, items.out()), S_OK);
  LPITEMIDLIST got[10] = {};
  ULONG fetched = 0;
  // Passes over "Alpha" and "beta.jpg", which leaves four of the six entries.
  EXPECT_EQ(items->Skip(2), S_OK);
  // S_FALSE means fewer than the ten asked for; the four that were delivered still belong to the
  // caller and are freed below.
  EXPECT_EQ(items->Next(10, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 4u);
  EXPECT_EQ(name_of(root.object, got[0], SHGDN_NORMAL), "Gamma.wav");
  for (ULONG i = 0; i < fetched; ++i) CoTaskMemFree(got[i]);
  EXPECT_EQ(items->Next(1, got, nullptr), S_FALSE);
  // A null count is accepted when one item is asked for, but not for two: the caller could not
  // tell how many it got.
  EXPECT_EQ(items->Next(2, got, nullptr), E_INVALIDARG);
  EXPECT_EQ(items->Skip(1), S_FALSE);
  EXPECT_EQ(items->Reset(), S_OK);
  Held<IEnumIDList> copy;
  // The original was reset just before, so the copy starts at the first item, "Alpha".
  ASSERT_EQ(items->Clone(copy.out()), S_OK);
  EXPECT_EQ(copy->Next(1, got, nullptr), S_OK);
  EXPECT_EQ(name_of(root.object, got[0], SHGDN_NORMAL), "Alpha");
  CoTaskMemFree(got[0]);
  // The shell's allocator frees what it hands out.
  IMalloc* allocator = nullptr;
  ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
  void* block = allocator->Alloc(40);
  ASSERT_NE(block, nullptr);
  // The allocator may round a block up, so only the lower bound is checked.
  EXPECT_GE(allocator->GetSize(block), 40u);
  allocator->Free(block);
  allocator->Release();
}

TEST_F(ShellNamespace, ItemIconsAsTheBinBrowserDrawsThem) {
  // The drives level as a browser reaches it from a drive's root: each drive's icon is drawn
  // into a 24-bit DIB section on the picture's background.
  HeldList drives_list;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, 17, &drives_list.list), S_OK);
  Held<IShellFolder> drives;
  ASSERT_EQ(desktop_->BindToObject(drives_list.list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(drives.out())),
            S_OK);
  Held<IEnumIDList> items;
  ASSERT_EQ(drives->EnumObjects(nullptr, 0x20, items.out()), S_OK);
  LPITEMIDLIST item = nullptr;
  ASSERT_EQ(items->Next(1, &item, nullptr), S_OK);
  // The mask is both input and output, and both of its bits are expected back for a drive.
  ULONG attributes = 0x50000000;
  ASSERT_EQ(drives->GetAttributesOf(1, &item, &attributes), S_OK);
  EXPECT_EQ(attributes, 0x50000000u);
  Held<IExtractIconA> extractor;
  ASSERT_EQ(drives->GetUIObjectOf(nullptr, 1, &item, IID_IExtractIconA, nullptr,
                                  reinterpret_cast<void**>(extractor.out())),
            S_OK);
  // The item is freed before the extractor is used, so the extractor must not depend on the
  // caller's list.
  CoTaskMemFree(item);
  char location[MAX_PATH] = {};
  int index = -1;
  UINT flags = 0;
  ASSERT_EQ(extractor->GetIconLocation(GIL_FORSHELL, location, sizeof location, &index, &flags), S_OK);
  EXPECT_STREQ(location, "shell32.dll");
  // The flag says that the location and index are not a file to load from, so the icon has to come
  // from the extractor's own Extract.
  EXPECT_TRUE(flags & GIL_NOTFILENAME);
  HICON large = nullptr, small = nullptr;
  // The low word is the size of the large icon, 0x20 = 32, and the high word that of the small
  // one, 0x10 = 16.
  ASSERT_EQ(extractor->Extract(location, UINT(index), &large, &small, 0x00100020), S_OK);
  EXPECT_EQ(norv::platform::images::icon_lookup(large)->width, 32);
  EXPECT_EQ(norv::platform::images::icon_lookup(small)->width, 16);
  BITMAPINFO info{};
  // The negative height puts the top row first in memory. A row of 32 pixels at 3 bytes is 96
  // bytes, already a multiple of four, so there is no padding and the offsets below can be
  // computed directly.
  info.bmiHeader = BITMAPINFOHEADER{40, 32, -32, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  BYTE* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  HGDIOBJ old = SelectObject(dc, dib);
  // Fills all 3072 bytes with one grey, so any pixel the icon leaves transparent still reads 0x80.
  std::memset(bits, 0x80, 32 * 32 * 3);
  ASSERT_TRUE(DrawIcon(dc, 0, 0, large));
  EXPECT_EQ(bits[0], 0x80);  // the corner keeps the background
  // The drive's light (green, at 25, 20 of 32).
  const BYTE* light = bits + 20 * 32 * 3 + 25 * 3;
  EXPECT_LT(light[0], 0x60);
  EXPECT_GT(light[1], 0xA0);
  // The bitmap has to be out of the device context before it can be deleted. `bits` belongs to the
  // bitmap and is gone with it.
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
  EXPECT_TRUE(DestroyIcon(large));
  EXPECT_TRUE(DestroyIcon(small));
}

TEST_F(ShellNamespace, FileIconsFollowTheTypeAndItsRegistration) {
  // A type registered with an icon in this program's resources shows that icon.
  char self[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".tlv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  // The size counts the terminating zero: 8 letters and 1.
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("ShowFile"), 9);
  RegCloseKey(key);
  // The value has the form "module,index", here the first icon of this program.
  std::string location = std::string(self) + ",0";
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "ShowFile\\DefaultIcon", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // The extension's default value names the type, and the type's DefaultIcon key names the icon,
  // so both keys are needed before an icon is looked up.
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()), DWORD(location.size() + 1));
  RegCloseKey(key);
  struct Case {
    const char* path;
    DWORD attributes;
    const char* module;
    int index;
  };
  // None of these paths needs to exist: SHGFI_USEFILEATTRIBUTES takes the answer from the name and
  // the attributes given. "photo.JPG" shows that the extension's case does not matter.
  const Case cases[] = {
      {"C:\\x\\photo.JPG", 0, "shell32.dll", 3},
      {"C:\\x\\song.wav", 0, "shell32.dll", 4},
      {"C:\\x\\show.shw", 0, "shell32.dll", 5},
      {"C:\\x\\to it.lnk", 0, "shell32.dll", 6},
      {"C:\\x\\readme", 0, "shell32.dll", 0},
      {"C:\\x\\folder", FILE_ATTRIBUTE_DIRECTORY, "shell32.dll", 1},
      {"D:\\", FILE_ATTRIBUTE_DIRECTORY, "shell32.dll", 2},
      {"C:\\x\\my.tlv", 0, self, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SHFILEINFOA info{};
    ASSERT_NE(SHGetFileInfoA(c.path, c.attributes, &info, sizeof info,
                             SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | SHGFI_SMALLICON | SHGFI_ICONLOCATION),
              0u);
    // With SHGFI_ICONLOCATION this field receives the module that holds the icon, not a display
    // name.
    EXPECT_STREQ(info.szDisplayName, c.module);
    EXPECT_EQ(info.iIcon, c.index);
    auto image = norv::platform::images::icon_lookup(info.hIcon);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 16);
    // SHGFI_ICON hands the icon over to the caller.
    DestroyIcon(info.hIcon);
  }
  // The registered icon is this program's own: the halves of the image tests' icon.
  std::string show = (drive_ / "my.tlv").string();
  // Unlike the lookups above, this part works on a real file.
  make_file(show);
  char path[MAX_PATH];
  // Copied into a full-size buffer because the call writes to it: the file's path goes in and the
  // path of the module with the icon comes out.
  std::snprintf(path, sizeof path, "%s", show.c_str());
  WORD index = 99;
  HICON icon = ExtractAssociatedIconA(nullptr, path, &index);
  ASSERT_NE(icon, nullptr);
  EXPECT_STREQ(path, self);
  EXPECT_EQ(index, 0);
  auto image = norv::platform::images::icon_lookup(icon);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 32);
  // Row 16, column 8 lies in the left half. The mask drops the top byte, leaving the colour alone
  // to compare.
  EXPECT_EQ(image->colour[16 * 32 + 8] & 0xFFFFFF, 0xFF0000u);
  DestroyIcon(icon);
  // Through a list, with attributes, names and type names.
  HeldList list;
  ASSERT_EQ(desktop_->ParseDisplayName(nullptr, nullptr, wide("D:\\Alpha").data(), nullptr, &list.list, nullptr), S_OK);
  SHFILEINFOA info{};
  // With SHGFI_PIDL the first argument is an item list in spite of its string type, hence the
  // cast.
  ASSERT_NE(SHGetFileInfoA(reinterpret_cast<LPCSTR>(list.list), 0, &info, sizeof info,
                           SHGFI_PIDL | SHGFI_DISPLAYNAME | SHGFI_TYPENAME | SHGFI_ATTRIBUTES),
            0u);
  EXPECT_STREQ(info.szDisplayName, "Alpha");
  EXPECT_STREQ(info.szTypeName, "File Folder");
  EXPECT_TRUE(info.dwAttributes & SFGAO_FOLDER);
}

TEST_F(ShellNamespace, DamagedListsAreRefused) {
  Held<IShellFolder> root{bind("D:\\")};
  // An entry id: its count, kind 3, twenty bytes of attributes, size and time, then `name`.
  auto entry = [](std::uint16_t count, std::vector<BYTE> name) {
    std::vector<BYTE> bytes(3 + 20 + name.size(), 0);
    bytes[0] = BYTE(count);
    bytes[1] = BYTE(count >> 8);
    bytes[2] = 0x03;
    std::copy(name.begin(), name.end(), bytes.begin() + 23);
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  // In the entry cases the name starts at byte 23, so a count of 25 covers "ab" without its zero,
  // 24 covers just the zero of an empty name, and 26 covers "a", the separator and the zero.
  const Case cases[] = {
      {"count of one", {0x01, 0x00, 0x00, 0x00}},
      {"unknown kind", {0x03, 0x00, 0x09, 0x00, 0x00}},
      {"entry without its name's end", entry(25, {'a', 'b'})},
      {"entry with an empty name", entry(24, {0})},
      {"entry name with a separator", entry(26, {'a', '\\', 0})},
      {"drive letter out of range", {0x04, 0x00, 0x02, '1', 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bytes = c.bytes;
    // The added zeros end the list and keep the buffer readable a little past the item. They also
    // hold a zero right after the unterminated "ab", so a reader that ignored the count would
    // accept that name.
    bytes.resize(bytes.size() + 8, 0);
    auto list = reinterpret_cast<LPCITEMIDLIST>(bytes.data());
    STRRET name{};
    EXPECT_EQ(root->GetDisplayNameOf(list, SHGDN_NORMAL, &name), E_INVALIDARG);
    void* folder = nullptr;
    EXPECT_EQ(root->BindToObject(list, nullptr, IID_IShellFolder, &folder), E_INVALIDARG);
    // A refused bind must leave the pointer null, so nothing is there to release.
    EXPECT_EQ(folder, nullptr);
    char path[MAX_PATH] = "unchanged";
    EXPECT_FALSE(SHGetPathFromIDListA(list, path));
    EXPECT_STREQ(path, "");
  }
  // A drive where only entries belong, and a file bound as a folder.
  HeldList drive;
  ASSERT_EQ(desktop_->ParseDisplayName(nullptr, nullptr, wide("D:").data(), nullptr, &drive.list, nullptr), S_OK);
  // The list for "D:" holds the drives level and then the drive. Stepping over the first item by
  // its own size gives a list that starts at the drive; it points into `drive` and must not be
  // freed by itself.
  auto* second = reinterpret_cast<LPCITEMIDLIST>(reinterpret_cast<const BYTE*>(drive.list) + drive.list->mkid.cb);
  void* folder = nullptr;
  EXPECT_EQ(root->BindToObject(second, nullptr, IID_IShellFolder, &folder), E_INVALIDARG);
  HeldList file;
  ASSERT_EQ(root->ParseDisplayName(nullptr, nullptr, wide("beta.jpg").data(), nullptr, &file.list, nullptr), S_OK);
  // The list is valid but names a file, so it cannot be opened as a folder, and asking for another
  // interface below does not change the answer.
  EXPECT_EQ(root->BindToObject(file.list, nullptr, IID_IShellFolder, &folder), E_INVALIDARG);
  EXPECT_EQ(root->BindToObject(file.list, nullptr, IID_IShellLinkA, &folder), E_INVALIDARG);
}

}  // namespace
