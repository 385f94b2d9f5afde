// Files dropped from the desktop (WM_DROPFILES): the HDROP a window receives and its queries.
#pragma once

#include "win/types.h"

NORV_DECLARE_HANDLE(HDROP);

// The block an HDROP holds, in global memory: this header, then the file names (Windows path
// text), each ended by a zero, the list ended by one more zero.
struct DROPFILES {
  DWORD pFiles;  // offset of the first name from the start of the block
  POINT pt;      // where the files were dropped, in the client area of the receiving window
  BOOL fNC;      // dropped on the non-client area
  BOOL fWide;    // names are UTF-16 (never for drops the layer makes)
};
static_assert(sizeof(DROPFILES) == 20);

// The number of files (index 0xFFFFFFFF), a name's length without its zero (null buffer), or the
// characters copied.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT buffer_size);
BOOL DragQueryPoint(HDROP drop, LPPOINT point);
void DragFinish(HDROP drop);
void DragAcceptFiles(HWND hwnd, BOOL accept);
