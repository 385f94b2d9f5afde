// The shell's side of a listing: names of namespace items, listing a namespace level, resolving
// shortcuts and drawing an item's shell icon into its picture.
#pragma once

#include <string>

#include "listing/folder_listing.h"
#include "win/shlobj.h"
#include "zxr/izxr.h"

namespace rvx {

// The item's parsing name, else its normal name; false when neither can be read.
bool ShellDisplayName(IShellFolder* folder, LPCITEMIDLIST item, std::string& name);

// The level's folders that are or hold file-system folders, each named by the file part of its
// name (else the folder part, else the drive).
HRESULT ListShellLevel(IShellFolder* level, HWND owner, FolderListing& listing);

// The target of the shortcut file `path`; BIN_E_SHORTCUT when it cannot be read.
HRESULT ResolveShortcut(const std::string& path, std::string& target);

// Draws the item's large shell icon, centred at the top of `picture` (24- or 32-bit), over the
// picture's own background.
HRESULT DrawShellIcon(IShellFolder* level, LPCITEMIDLIST item, HWND owner, const ZxrSurface& picture);

}  // namespace rvx
