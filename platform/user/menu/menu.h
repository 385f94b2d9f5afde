// Menu objects behind HMENU values.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win/user.h"

namespace norv::platform::user::menus {

struct MenuItem {
  UINT type = MFT_STRING;  // MFT_STRING, MFT_SEPARATOR, MFT_RADIOCHECK
  UINT state = 0;          // MFS_ bits
  UINT id = 0;
  HMENU submenu = nullptr;
  std::string text;
  ULONG_PTR data = 0;

  bool separator() const { return (type & MFT_SEPARATOR) != 0; }
  bool enabled() const { return (state & MFS_GRAYED) == 0; }
  // The item a user can choose or open.
  bool selectable() const { return !separator() && enabled(); }
};

struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};

// The menus' lock: held while reading or changing any menu.
std::unique_lock<std::mutex> menu_lock();

// The menu behind a handle (the lock held), or null with ERROR_INVALID_MENU_HANDLE set.
Menu* find_menu(HMENU handle);

// A copy of a menu's items, for drawing and tracking without the lock.
std::vector<MenuItem> items_of(HMENU handle);

}  // namespace norv::platform::user::menus
