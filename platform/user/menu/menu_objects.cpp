// Menu objects and their items: creation, changes, queries, and a window's menu.
#include <algorithm>
#include <cstring>
#include <functional>

#include "core/slot_table.h"
#include "user/menu/menu.h"
#include "win/errors.h"

namespace norv::platform::user::menus {
namespace {

// Keeps menus in a table reached by handle value and builds the menu calls on it. A call takes the
// one lock, finds the menu or the item's Place, and reads or changes the item in place; the
// pointers it gets that way are good only while the lock is held. Items refer to submenus by
// handle, so a lookup by command goes down through the table again, while a lookup by position
// stays in the given menu. The mutex is not recursive: DestroyMenu and IsMenu take it themselves
// and must be called with it released.
std::mutex& lock_object() {
  static std::mutex lock;
  return lock;
}

SlotTable<Menu>& table() {
  static auto* instance = new SlotTable<Menu>(0x00600000, 4);  // lives until exit, like the handles
  return *instance;
}

HMENU handle_of(std::uintptr_t value) { return reinterpret_cast<HMENU>(value); }

// Where an item is: its menu and index. By command, submenus are searched too, depth first.
struct Place {
  // A null menu means "not found"; index counts only together with a menu. Changes to the menu's
  // items make the index stale.
  Menu* menu = nullptr;
  std::size_t index = 0;
};

// Needs the lock held. The depth limit ends the search when a menu contains itself through its
// submenus.
Place find_by_command(Menu* menu, UINT id, int depth = 0) {
  if (menu == nullptr || depth > 16) return {};
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& item = menu->items[i];
    if (item.submenu) {
      // The submenu's contents come before the item that opens it, so an id used in both places
      // finds the inner item. A dead submenu handle is passed over, as the null menu gives an
      // empty Place.
      if (Place inner = find_by_command(table().lookup(reinterpret_cast<std::uintptr_t>(item.submenu)).get(), id, depth + 1);
          inner.menu)
        return inner;
      // A submenu item made from flags keeps id 0, so 0 must not match here. An id set through
      // MIIM_ID can be found.
      if (item.id == id && id != 0) return {menu, i};
    } else if (item.id == id && !item.separator()) {
      return {menu, i};
    }
  }
  return {};
}

// Needs the lock held. The item is unsigned, so a negative position from a caller turns into a
// huge one and fails the range test.
Place find_item(HMENU handle, UINT item, bool by_position) {
  Menu* menu = find_menu(handle);
  if (menu == nullptr) return {};
  if (by_position) {
    if (item >= menu->items.size()) return {};
    return {menu, item};
  }
  return find_by_command(menu, item);
}

MenuItem item_from_flags(UINT flags, UINT_PTR id, LPCSTR text) {
  MenuItem item;
  item.type = (flags & MF_SEPARATOR) ? MFT_SEPARATOR : MFT_STRING;
  // Grayed wins when both flags are given.
  item.state = (flags & MF_GRAYED) ? MFS_GRAYED : (flags & MF_DISABLED) ? MFS_DISABLED : 0;
  item.state |= flags & (MF_CHECKED | MF_DEFAULT | MF_HILITE);
  // With MF_POPUP the id argument carries the submenu's handle, and the item's own id stays 0.
  if (flags & MF_POPUP) item.submenu = reinterpret_cast<HMENU>(id);
  else item.id = UINT(id);
  if (text && !(flags & MF_SEPARATOR)) item.text = text;
  return item;
}

// Changes just the fields named in fMask and leaves the rest, so it serves both new and existing
// items. The type goes first because the text step asks separator() about the new type: an item
// turned into a separator by the same call takes no text.
void apply_info(MenuItem& item, const MENUITEMINFOA& info) {
  if (info.fMask & (MIIM_TYPE | MIIM_FTYPE)) item.type = info.fType & (MFT_SEPARATOR | MFT_RADIOCHECK);
  if ((info.fMask & (MIIM_STRING | MIIM_TYPE)) && !item.separator())
    item.text = info.dwTypeData ? info.dwTypeData : "";
  if (info.fMask & MIIM_STATE) item.state = info.fState;
  if (info.fMask & MIIM_ID) item.id = info.wID;
  if (info.fMask & MIIM_SUBMENU) item.submenu = info.hSubMenu;
  if (info.fMask & MIIM_DATA) item.data = info.dwItemData;
}

bool valid_info(LPCMENUITEMINFOA info) {
  if (info == nullptr || info->cbSize != sizeof(MENUITEMINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// Puts the item before the one named. By position, the index is cut to the end: with 3 items,
// UINT(-1) becomes 3 and appends. By command, the target may lie in a submenu and the item then
// goes there; UINT(-1) or an unknown command appends to the given menu.
BOOL insert(HMENU handle, UINT position, bool by_position, MenuItem item) {
  auto lock = menu_lock();
  Menu* menu = find_menu(handle);
  if (menu == nullptr) return FALSE;
  std::size_t index = menu->items.size();
  if (by_position) {
    index = std::min<std::size_t>(position, menu->items.size());
  } else if (position != UINT(-1)) {
    Place place = find_by_command(menu, position);
    if (place.menu) {
      place.menu->items.insert(place.menu->items.begin() + std::ptrdiff_t(place.index), std::move(item));
      return TRUE;
    }
  }
  menu->items.insert(menu->items.begin() + std::ptrdiff_t(index), std::move(item));
  return TRUE;
}

HMENU create(bool popup) {
  auto menu = std::make_shared<Menu>();
  menu->popup = popup;
  return handle_of(table().insert(std::move(menu)));
}

}  // namespace

std::unique_lock<std::mutex> menu_lock() { return std::unique_lock(lock_object()); }

// Takes no lock itself. The pointer must not be kept after the caller's lock ends, since
// DestroyMenu may then remove the menu.
Menu* find_menu(HMENU handle) {
  Menu* menu = table().lookup(reinterpret_cast<std::uintptr_t>(handle)).get();
  if (menu == nullptr) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return menu;
}

// A bad handle and an empty menu both give an empty list; only the bad handle sets the error.
std::vector<MenuItem> items_of(HMENU handle) {
  auto lock = menu_lock();
  Menu* menu = find_menu(handle);
  return menu ? menu->items : std::vector<MenuItem>{};
}

}  // namespace norv::platform::user::menus

using namespace norv::platform::user::menus;

HMENU CreateMenu() { return create(false); }
HMENU CreatePopupMenu() { return create(true); }

BOOL IsMenu(HMENU menu) {
  auto lock = menu_lock();
  return find_menu(menu) != nullptr;
}

// Destroys the submenus with the menu, also one that another menu still refers to.
BOOL DestroyMenu(HMENU handle) {
  std::vector<HMENU> submenus;
  {
    auto lock = menu_lock();
    Menu* menu = find_menu(handle);
    if (menu == nullptr) return FALSE;
    for (const auto& item : menu->items)
      if (item.submenu) submenus.push_back(item.submenu);
    // Removed before the submenus are visited, so a menu that contains itself ends the recursion:
    // the second visit no longer finds the handle.
    table().remove(reinterpret_cast<std::uintptr_t>(handle));
  }
  // Runs after the lock's scope, because the recursive call locks again.
  for (HMENU submenu : submenus) DestroyMenu(submenu);
  return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  // The position is past any item and by_position is fixed to true, so insert cuts it to the end
  // whatever MF_BYPOSITION says.
  return insert(menu, UINT(-1), true, item_from_flags(flags, id, text));
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  return insert(menu, position, (flags & MF_BYPOSITION) != 0, item_from_flags(flags, id, text));
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOA info) {
  if (!valid_info(info)) return FALSE;
  // Starts from a default item: what fMask leaves out stays plain, enabled and without text.
  MenuItem made;
  apply_info(made, *info);
  return insert(menu, item, by_position, std::move(made));
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL by_position, LPCMENUITEMINFOA info) {
  if (!valid_info(info)) return FALSE;
  auto lock = menu_lock();
  Place place = find_item(menu, item, by_position);
  if (!place.menu) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  // A submenu handle replaced here is only overwritten; the former submenu is not destroyed.
  apply_info(place.menu->items[place.index], *info);
  return TRUE;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL by_position, LPMENUITEMINFOA info) {
  if (!valid_info(info)) return FALSE;
  auto lock = menu_lock();
  Place place = find_item(menu, item, by_position);
  if (!place.menu) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  const MenuItem& found = place.menu->items[place.index];
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = found.type;
  if (info->fMask & MIIM_STATE) info->fState = found.state;
  if (info->fMask & MIIM_ID) info->wID = found.id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = found.submenu;
  if (info->fMask & MIIM_DATA) info->dwItemData = found.data;
  if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
    // cch is read as the buffer's size, then overwritten with the full text length. For "Open" and
    // cch 3, the buffer gets "Op" and a zero, and cch comes back as 4. A null buffer just asks for
    // the length.
    if (info->dwTypeData && info->cch > 0) {
      std::size_t length = std::min<std::size_t>(found.text.size(), info->cch - 1);
      std::memcpy(info->dwTypeData, found.text.data(), length);
      info->dwTypeData[length] = '\0';
    }
    info->cch = UINT(found.text.size());
  }
  return TRUE;
}

namespace {

BOOL remove_item(HMENU menu, UINT position, UINT flags, bool destroy_submenu) {
  HMENU submenu = nullptr;
  {
    auto lock = menu_lock();
    Place place = find_item(menu, position, (flags & MF_BYPOSITION) != 0);
    if (!place.menu) {
      SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
    // Read before the erase, which destroys the item holding the handle.
    submenu = place.menu->items[place.index].submenu;
    place.menu->items.erase(place.menu->items.begin() + std::ptrdiff_t(place.index));
  }
  // Outside the lock's scope, since DestroyMenu takes the lock. Without destroy_submenu the
  // submenu lives on and its handle stays usable.
  if (destroy_submenu && submenu) DestroyMenu(submenu);
  return TRUE;
}

}  // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return remove_item(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return remove_item(menu, position, flags, false); }

int GetMenuItemCount(HMENU handle) {
  auto lock = menu_lock();
  Menu* menu = find_menu(handle);
  return menu ? int(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position) {
  auto lock = menu_lock();
  Menu* menu = find_menu(handle);
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (!menu || position < 0 || std::size_t(position) >= menu->items.size()) return UINT(-1);
  const MenuItem& item = menu->items[std::size_t(position)];
  return item.submenu ? UINT(-1) : item.id;
}

HMENU GetSubMenu(HMENU handle, int position) {
  auto lock = menu_lock();
  Menu* menu = find_menu(handle);
  if (!menu || position < 0 || std::size_t(position) >= menu->items.size()) return nullptr;
  return menu->items[std::size_t(position)].submenu;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  auto lock = menu_lock();
  Place place = find_item(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!place.menu) return DWORD(-1);
  MenuItem& found = place.menu->items[place.index];
  DWORD previous = found.state & MF_CHECKED;
  // Replaces just the check bit, so the item's other state survives; flags without MF_CHECKED
  // clear it.
  found.state = (found.state & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  auto lock = menu_lock();
  Place place = find_item(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!place.menu) return -1;
  MenuItem& found = place.menu->items[place.index];
  BOOL previous = BOOL(found.state & MFS_GRAYED);
  // Flags with neither bit enable the item. The return value is the gray state from before the
  // change.
  found.state = (found.state & ~MFS_GRAYED) | (flags & (MF_GRAYED | MF_DISABLED));
  return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  auto lock = menu_lock();
  Place place = find_item(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!place.menu) return UINT(-1);
  const MenuItem& found = place.menu->items[place.index];
  UINT state = found.state | found.type;
  if (found.submenu) {
    Menu* sub = find_menu(found.submenu);
    // For a submenu the low byte holds the state and the item count sits above it: 3 items add
    // 0x300. Type bits above the low byte are dropped to make room for the count.
    state = (state & 0xFF) | MF_POPUP | (sub ? UINT(sub->items.size()) << 8 : 0);
  }
  return state;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int max_count, UINT flags) {
  auto lock = menu_lock();
  Place place = find_item(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!place.menu) return 0;
  const std::string& found = place.menu->items[place.index].text;
  // Without a buffer the result is the full length, so a caller can size one. With a buffer it is
  // the number of characters copied: "Save" with max_count 3 gives "Sa" and 2.
  if (text == nullptr || max_count <= 0) return int(found.size());
  std::size_t length = std::min<std::size_t>(found.size(), std::size_t(max_count) - 1);
  std::memcpy(text, found.data(), length);
  text[length] = '\0';
  return int(length);
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd) || (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (menu && !IsMenu(menu)) return FALSE;
  // The menu handle shares the GWL_ID slot with a child window's control id, which is why child
  // windows are refused here and in GetMenu. A null menu clears the slot, and the former menu is
  // not destroyed.
  SetWindowLongPtrA(hwnd, GWL_ID, reinterpret_cast<LONG_PTR>(menu));
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  if (!IsWindow(hwnd) || (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) return nullptr;
  return reinterpret_cast<HMENU>(GetWindowLongPtrA(hwnd, GWL_ID));
}

BOOL DrawMenuBar(HWND hwnd) { return IsWindow(hwnd); }
