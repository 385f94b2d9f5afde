// The browser's record of one listed entry: what the listing read, how it is classified, and the
// picture and tile it shows with. Hosts hold it only as a BinItem* handle (rvx/ibin_browser.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "win/com.h"
#include "win/shlobj.h"
#include "win/timing.h"
#include "win/types.h"
#include "zxr/zxr_types.h"

struct BinTile;

namespace rvx {

// An item id list the shell handed out, freed in task memory.
struct TaskMemoryFree {
  void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};
using ShellItemId = std::unique_ptr<ITEMIDLIST, TaskMemoryFree>;

struct ItemAttributes {
  bool archive = false;
  bool compressed = false;
  bool folder = false;
  bool hidden = false;
  bool normal = false;
  bool offline = false;
  bool readOnly = false;
  bool system = false;
  bool temporary = false;
};

// Reads the attribute bits of a listing into their bytes.
ItemAttributes AttributesFromBits(DWORD bits);

}  // namespace rvx

struct BinItem {
  BinItem* previous = nullptr;
  BinItem* next = nullptr;
  BinTile* tile = nullptr;
  std::string name;
  std::string target;  // a resolved shortcut's target, else empty
  // Whole, so that files above 4 GiB sort by their real size.
  std::uint64_t size = 0;
  ZxrSurface picture{};  // owned raster buffer, or none
  FILETIME lastWrite{};
  LONG number = 0;
  DWORD extension = 0;
  rvx::ItemAttributes attributes;
  bool pictureFile = false;
  bool shortcutResolved = false;
  bool visible = false;
  bool shellItem = false;
  bool piconWanted = false;
  bool nameBandWanted = false;
  bool frameWanted = false;
  bool piconDone = false;  // the running picon pass has been past it
  rvx::ShellItemId shellId;

  // The text the picon is made from: the shortcut's target once resolved, else the name.
  const std::string& PiconSource() const { return shortcutResolved ? target : name; }
};
