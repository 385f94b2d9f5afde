/*
 * Implements the namespace's COM folders: one class serves the desktop, the drives level and disk
 * folders, told apart only by the Location it holds. Lists passed in are decoded to items and
 * walked from that Location; the location functions then supply paths, names and attributes, and
 * the methods turn the outcome into HRESULTs and task memory. Enumerating takes the folder's items
 * once and gives them to a separate enumerator object. Binding makes a new folder object for the
 * Location reached.
 */
#include "shell/namespace/shell_folder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

#include "com/builtin_class.h"
#include "core/utf16.h"
#include "shell/icons/file_icons.h"

namespace norv::shell {
namespace {

// A zero code would turn into S_OK and report success with no result, so it is replaced by a real
// error.
HRESULT error_result(DWORD error) { return HRESULT_FROM_WIN32(error ? error : ERROR_INVALID_DATA); }

// Hands a name back: in place when it fits, else as UTF-16 in task memory.
HRESULT put_name(const std::string& text, STRRET* out) {
  // cStr has MAX_PATH bytes, so 259 bytes of text and the zero fit. The length counts UTF-8 bytes,
  // not characters, so accented names reach the wide form sooner.
  if (text.size() < MAX_PATH) {
    out->uType = STRRET_CSTR;
    std::memcpy(out->cStr, text.c_str(), text.size() + 1);
    return S_OK;
  }
  std::u16string wide = platform::utf16_from_utf8(text);
  auto* memory = static_cast<char16_t*>(CoTaskMemAlloc((wide.size() + 1) * sizeof(char16_t)));
  // Nothing in `out` has been touched yet, so a failure leaves no half-filled result. On success
  // the caller owns the memory.
  if (!memory) return E_OUTOFMEMORY;
  std::memcpy(memory, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  out->uType = STRRET_WSTR;
  out->pOleStr = memory;
  return S_OK;
}

int compare_text(const std::string& a, const std::string& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Names that differ only in case still get an order, by bytes: "A" comes before "a". Without
  // this step two different items could compare as equal.
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

template <class T>
int compare_values(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

std::string extension_of(const std::string& name) {
  auto dot = name.rfind('.');
  // The part after the last dot counts: "a.tar.gz" gives "gz". A name without a dot gives an empty
  // text, which sorts first.
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Items of one level: the drives level first, then drives by letter, then entries by the column.
int compare_items(const ShellItem& a, const ShellItem& b, LPARAM column) {
  // The order of the levels rests on the ItemKind values 1, 2 and 3; renumbering them would change
  // the sorting.
  if (a.kind != b.kind) return compare_values(int(a.kind), int(b.kind));
  if (a.kind == ItemKind::drives) return 0;
  if (a.kind == ItemKind::drive) return compare_values(a.drive, b.drive);
  // Folders come before files in each column, even when sorting by size or time.
  if (a.is_folder() != b.is_folder()) return a.is_folder() ? -1 : 1;
  int result = 0;
  // The column is in the low 16 bits; the higher bits can carry flags and are ignored. Column 0
  // and unknown ones sort by name.
  switch (column & 0xFFFF) {
    case 1: result = compare_values(a.size, b.size); break;
    case 2: result = compare_text(extension_of(a.name), extension_of(b.name)); break;
    case 3: result = compare_values(a.write_time, b.write_time); break;
    default: break;
  }
  // Ties fall back to the name, so two files of the same size do not pass for the same item.
  return result != 0 ? result : compare_text(a.name, b.name);
}

class EnumItems final : public com::SingleInterfaceObject<EnumItems, IEnumIDList, IID_IEnumIDList> {
 public:
  // The items are a snapshot: later changes on disk do not show, and Reset goes back to the start
  // of the same items.
  explicit EnumItems(std::vector<ShellItem> items, std::size_t next = 0) : items_(std::move(items)), next_(next) {}

  HRESULT Next(ULONG count, LPITEMIDLIST* out, ULONG* fetched) override {
    // Without `fetched` the caller could not learn of a partial result, so it may be null only
    // when one item is asked for.
    if (!out || (count != 1 && !fetched)) return E_INVALIDARG;
    ULONG done = 0;
    for (; done < count && next_ < items_.size(); ++done, ++next_) {
      // Each item becomes a list of its own, relative to the folder and owned by the caller.
      out[done] = make_item_list({items_[next_]});
      if (!out[done]) {
        // The caller is told that it got nothing and so will not free these lists; they have to go
        // here.
        for (ULONG i = 0; i < done; ++i) CoTaskMemFree(out[i]);
        if (fetched) *fetched = 0;
        return E_OUTOFMEMORY;
      }
    }
    if (fetched) *fetched = done;
    // S_FALSE marks a short batch: asked for 5 with 3 left, it stores 3 lists and sets `fetched`
    // to 3.
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    std::size_t left = items_.size() - next_;
    // Stopping at the end keeps `next_` within the items, so the subtraction above cannot wrap on
    // the next call.
    next_ += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumIDList** copy) override {
    if (!copy) return E_POINTER;
    *copy = new (std::nothrow) EnumItems(items_, next_);
    return *copy ? S_OK : E_OUTOFMEMORY;
  }

 private:
  friend class com::SingleInterfaceObject<EnumItems, IEnumIDList, IID_IEnumIDList>;
  // The private destructor keeps these objects off the stack; their life ends through the base
  // class, hence the friend.
  ~EnumItems() = default;

  std::vector<ShellItem> items_;
  std::size_t next_;
};

class ShellFolder final : public com::SingleInterfaceObject<ShellFolder, IShellFolder, IID_IShellFolder> {
 public:
  explicit ShellFolder(Location location) : location_(std::move(location)) {}

  HRESULT ParseDisplayName(HWND, IBindCtx*, LPWSTR name, ULONG* eaten, LPITEMIDLIST* list, ULONG* attributes) override {
    if (!list) return E_INVALIDARG;
    *list = nullptr;
    if (!name) return E_INVALIDARG;
    std::u16string_view wide = name;
    DWORD error = ERROR_SUCCESS;
    auto items = parse_name(location_, platform::utf8_from_utf16(wide), &error);
    if (!items) return error_result(error);
    *list = make_item_list(*items);
    if (!*list) return E_OUTOFMEMORY;
    // The whole name is used up on success, counted in UTF-16 units of the caller's text and not
    // in bytes of the converted one.
    if (eaten) *eaten = ULONG(wide.size());
    if (attributes && !items->empty()) {
      // Attributes belong to the last item, so the walk stops one short of it, which also lets
      // that item be a file. The caller's bits are a request, and those that do not apply are
      // cleared.
      auto parent = walk(location_, std::vector<ShellItem>(items->begin(), items->end() - 1));
      *attributes &= parent ? item_attributes(*parent, items->back()) : 0;
    }
    return S_OK;
  }

  HRESULT EnumObjects(HWND, DWORD flags, IEnumIDList** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    DWORD error = ERROR_SUCCESS;
    auto items = list_items(location_, flags, &error);
    if (!items) return error_result(error);
    *out = new (std::nothrow) EnumItems(std::move(*items));
    return *out ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT BindToObject(LPCITEMIDLIST list, IBindCtx*, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    auto items = read_item_list(list);
    // An empty list would name this folder itself and is refused. In the walk below the last item
    // has to be a folder too, unlike in resolve.
    if (!items || items->empty()) return E_INVALIDARG;
    auto target = walk(location_, *items);
    if (!target) return E_INVALIDARG;
    IShellFolder* folder = new_shell_folder(std::move(*target));
    if (!folder) return E_OUTOFMEMORY;
    return com::query_new(folder, riid, ppv);
  }

  HRESULT BindToStorage(LPCITEMIDLIST, IBindCtx*, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }

  HRESULT CompareIDs(LPARAM column, LPCITEMIDLIST first, LPCITEMIDLIST second) override {
    auto a = read_item_list(first), b = read_item_list(second);
    if (!a || !b) return E_INVALIDARG;
    // The lists are compared level by level and the first difference decides. If one is the start
    // of the other, the shorter comes first, so a folder sorts before what it holds.
    int result = 0;
    for (std::size_t i = 0; result == 0 && i < a->size() && i < b->size(); ++i)
      result = compare_items((*a)[i], (*b)[i], column);
    if (result == 0) result = compare_values(a->size(), b->size());
    // The result travels in the low 16 bits of a success code: -1 becomes 0xFFFF, and the caller
    // casts the code back to a short to see the sign.
    return MAKE_HRESULT(0, 0, USHORT(SHORT(result)));
  }

  HRESULT CreateViewObject(HWND, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }

  HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST const* lists, ULONG* attributes) override {
    if (!attributes || (count > 0 && !lists)) return E_INVALIDARG;
    // Starts with all bits and loses those that some item lacks: for a folder and a file
    // SFGAO_CANCOPY stays while SFGAO_FOLDER goes. The caller's value changes only once all items
    // have passed.
    ULONG common = 0xFFFFFFFF;
    // No items means a question about this folder itself; the drives level has no place in the
    // file system and lacks that flag.
    if (count == 0) common = location_.kind == Location::Kind::drives ? SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR
                                                                      : SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR |
                                                                            SFGAO_FILESYSTEM;
    for (UINT i = 0; i < count; ++i) {
      auto resolved = resolve(lists[i]);
      if (!resolved) return E_INVALIDARG;
      auto& [parent, item] = *resolved;
      // Only this flag makes the call look at the disk; otherwise the answer comes from the
      // attributes stored in the ids.
      if ((*attributes & SFGAO_VALIDATE) && !item_exists(parent, item)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
      common &= item_attributes(parent, item);
    }
    *attributes &= common;
    return S_OK;
  }

  HRESULT GetUIObjectOf(HWND, UINT count, LPCITEMIDLIST const* lists, REFIID riid, UINT*, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Icons for a single item are the only UI object on offer.
    if (riid != IID_IExtractIconA) return E_NOINTERFACE;
    if (count != 1 || !lists) return E_INVALIDARG;
    auto resolved = resolve(lists[0]);
    if (!resolved) return E_INVALIDARG;
    IExtractIconA* extractor = new_extract_icon(icon_of_item(resolved->first, resolved->second));
    if (!extractor) return E_OUTOFMEMORY;
    return com::query_new(extractor, riid, ppv);
  }

  HRESULT GetDisplayNameOf(LPCITEMIDLIST list, DWORD flags, STRRET* name) override {
    if (!name) return E_INVALIDARG;
    auto items = read_item_list(list);
    if (!items) return E_INVALIDARG;
    // Handled ahead of resolve, which refuses an empty list because it has no last item.
    if (items->empty()) return put_name(own_name(flags), name);
    auto resolved = resolve(list);
    if (!resolved) return E_INVALIDARG;
    return put_name(item_name(resolved->first, resolved->second, flags), name);
  }

  HRESULT SetNameOf(HWND, LPCITEMIDLIST, LPCWSTR, DWORD, LPITEMIDLIST* out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

 private:
  friend class com::SingleInterfaceObject<ShellFolder, IShellFolder, IID_IShellFolder>;
  ~ShellFolder() = default;

  // The folder holding a relative list's last item, and that item.
  std::optional<std::pair<Location, ShellItem>> resolve(LPCITEMIDLIST list) const {
    auto items = read_item_list(list);
    if (!items || items->empty()) return std::nullopt;
    // The last item is taken off before the walk since it may be a file. It must then suit its
    // folder: drives fit only the drives level, entries only the desktop or a disk folder, and the
    // drives level only the desktop.
    ShellItem last = items->back();
    items->pop_back();
    auto parent = walk(location_, *items);
    if (!parent) return std::nullopt;
    // An item of a kind its folder does not hold has no name or path there.
    bool fits = (last.kind == ItemKind::drive) == (parent->kind == Location::Kind::drives) &&
                (last.kind != ItemKind::drives || parent->kind == Location::Kind::desktop);
    if (!fits) return std::nullopt;
    return std::make_pair(std::move(*parent), std::move(last));
  }

  // The name of the folder itself (the empty list).
  std::string own_name(DWORD flags) const {
    bool parsing = (flags & SHGDN_FORPARSING) != 0;
    switch (location_.kind) {
      case Location::Kind::desktop: return parsing ? desktop_path() : "Desktop";
      case Location::Kind::drives: return parsing ? std::string(kDrivesParsingName) : "My Computer";
      case Location::Kind::folder: break;
    }
    if (parsing && !(flags & SHGDN_INFOLDER)) return location_.path;
    std::string_view path = location_.path;
    // A drive root such as "C:\" stays whole, since cutting after its separator would leave an
    // empty name. "C:\a\b" gives "b".
    if (path.size() <= 3) return std::string(path);
    auto slash = path.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
  }

  Location location_;
};

}  // namespace

IShellFolder* new_shell_folder(Location location) { return new (std::nothrow) ShellFolder(std::move(location)); }

IShellFolder* desktop_folder() {
  // Made once and never freed: the desktop is one object for the whole process, so callers can
  // tell it apart from other folders by its address.
  static IShellFolder* const desktop = new_shell_folder(Location{Location::Kind::desktop, {}});
  // Each caller releases the pointer it gets, so each call adds a reference to match; otherwise
  // those releases would use up the one the static pointer relies on.
  if (desktop) desktop->AddRef();
  return desktop;
}

}  // namespace norv::shell
