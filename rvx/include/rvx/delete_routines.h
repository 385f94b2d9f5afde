// Deleting files and folders with the user's confirmation, as the bin browser's DeleteItem does.
// Every result is 0 for done or declined by the user, else a Windows error code; a walk stops at
// the first failure, so a folder may be left partly emptied.
//
// A symbolic link is deleted as the link itself: a walk never descends into one, and the
// read-only question and attribute of its target are left alone.
#pragma once

#include "win/types.h"

namespace rvx {

// The window that owns the confirmations: the host window of the latest BinBrowser::Create.
void SetDeleteOwner(HWND owner);
// The module holding the read-only dialog 101: the library itself, or a program carrying the
// routines with its own resources.
void SetDeleteDialogModule(HINSTANCE module);

// A file, or a folder after asking "Confirm Folder Delete" (with `confirm`) and emptying it
// (`recurse`: with its subfolders); `remove_folder` off leaves the emptied folder.
DWORD DeleteWithConfirmation(const char* path, bool recurse, bool confirm, bool remove_folder);
// Deletes what a folder holds. A system file, or a subfolder without `recurse`, stops the walk
// with ERROR_DIR_NOT_EMPTY.
DWORD DeleteFolderContents(const char* folder, bool recurse);
// Deletes one file or empty folder: a read-only one after dialog 101 (unless Yes To All was
// answered during this DeleteWithConfirmation), another one after "Confirm File Delete" when
// `confirm` is set.
DWORD DeleteEntry(const char* path, bool confirm);

// Dialog 101's procedure: WM_INITDIALOG's parameter is the question shown in text 1001; Yes (6),
// Yes To All (3) and Cancel (2) end the dialog with their ids.
INT_PTR DeleteDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace rvx
