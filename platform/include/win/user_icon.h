// Icons, cursors and bitmaps as pictures: loading them (stock icons, a module's resources,
// .ico, .cur and .bmp files), drawing icons and destroying them. The load flags LR_DEFAULTSIZE,
// LR_CREATEDIBSECTION and LR_MONOCHROME and IMAGE_BITMAP are in win/gdi.h.
#pragma once

#include "win/types.h"
#include "win/user_constants.h"

// Stock icons (LoadIconA with a null instance).
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_WINLOGO MAKEINTRESOURCEA(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_LOADMAP3DCOLORS = 0x1000;
inline constexpr UINT LR_SHARED = 0x8000;

inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
inline constexpr UINT DI_NORMAL = 0x0003;
inline constexpr UINT DI_COMPAT = 0x0004;
inline constexpr UINT DI_DEFAULTSIZE = 0x0008;

// A stock icon (null instance; the layer's own set drawn at build time) or a module's icon group,
// at the system's icon size. The handle is shared: DestroyIcon leaves it valid.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
// A bitmap resource as a device bitmap compatible with the screen; null when missing.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
// IMAGE_BITMAP, IMAGE_ICON or IMAGE_CURSOR from the module's resources or, with
// LR_LOADFROMFILE, from the file `name` (a Windows path to a .bmp, .ico or .cur file). A width or
// height of 0 takes the picture's own size, or with LR_DEFAULTSIZE the system's icon or cursor
// size; an icon or cursor is made at the size asked, from the image nearest it. Bitmaps are
// device bitmaps, or DIB sections with LR_CREATEDIBSECTION; with LR_LOADMAP3DCOLORS the greys of a
// bitmap's colour table (128, 192 and 223) become the system's shadow, face and light colours
// (COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_3DLIGHT). With LR_SHARED a resource icon or
// cursor is shared (loading it again gives the same handle). Null with the last error set when
// the resource or file is missing (ERROR_RESOURCE_NAME_NOT_FOUND, ERROR_FILE_NOT_FOUND, ...) or
// its content is refused (ERROR_INVALID_DATA); a file is read only up to 16 MiB.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
// Draws an icon (or a cursor made by LoadImageA) on a DC: pictures with alpha are blended,
// others go through their mask (DI_MASK the mask alone, DI_IMAGE the colour alone). A width or
// height of 0 takes the icon's own size, or with DI_DEFAULTSIZE the system's; the picture is
// stretched to the size given. `flicker_free`, when given, fills the rectangle first. `step` is
// unused (no animated cursors).
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker_free, UINT flags);
// DrawIconEx at the system's icon size.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DestroyIcon(HICON icon);
