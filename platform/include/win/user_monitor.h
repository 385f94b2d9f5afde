// The desktop's monitors, and the system parameters programs read and set: the work area, the
// desktop wallpaper and the screen saver's flags. Included by win/user.h.
//
// On the headless desktop the monitors are the screens NORV_SCREENS lists side by side (one of
// 1024 x 768 without it), and the desktop is all of them; on the SDL2 display they are the
// desktop's own.
#pragma once

#include <cstddef>

#include "win/devmode.h"
#include "win/types.h"

NORV_DECLARE_HANDLE(HMONITOR);

struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};
using LPMONITORINFO = MONITORINFO*;
static_assert(sizeof(MONITORINFO) == 40);

inline constexpr int CCHDEVICENAME = 32;
struct MONITORINFOEXA {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
  CHAR szDevice[CCHDEVICENAME];  // "\\.\DISPLAY1" ...
};
static_assert(sizeof(MONITORINFOEXA) == 72);

inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;

// The monitor that holds the point; away from every monitor, by the flags: none, the primary,
// or the nearest one.
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
// The monitor that holds most of the window (by its window rectangle), by the flags when it
// touches none.
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
// cbSize says which record the caller passes: MONITORINFO or MONITORINFOEXA.
BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info);

// The primary screen's display modes: its own size and the sizes the display offers (640 x 480
// always, the other listed screens' sizes on the headless desktop, the screen's own modes on the
// SDL2 display, where a size the screen lacks is shown as a full-screen window scaled to fit),
// each at the screen's depth and refresh rate. `device` must be null (the primary screen).
// ENUM_CURRENT_SETTINGS gives the mode in use, ENUM_REGISTRY_SETTINGS the screen's own; FALSE
// past the last mode.
inline constexpr DWORD ENUM_CURRENT_SETTINGS = DWORD(-1);
inline constexpr DWORD ENUM_REGISTRY_SETTINGS = DWORD(-2);
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD mode_number, DEVMODEA* mode);
// Switches the primary screen to a listed mode (the fields the record sets must match one; the
// size is needed), or back to its own with a null record. Every top-level window hears
// WM_DISPLAYCHANGE, and maximised windows take the new screen. CDS_TEST only asks whether the
// mode is offered.
inline constexpr DWORD CDS_UPDATEREGISTRY = 0x00000001;
inline constexpr DWORD CDS_TEST = 0x00000002;
inline constexpr DWORD CDS_FULLSCREEN = 0x00000004;
inline constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr LONG DISP_CHANGE_FAILED = -1;
inline constexpr LONG DISP_CHANGE_BADMODE = -2;
inline constexpr LONG DISP_CHANGE_BADPARAM = -5;
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);

inline constexpr UINT SPI_GETSCREENSAVETIMEOUT = 0x000E;
inline constexpr UINT SPI_SETSCREENSAVETIMEOUT = 0x000F;
inline constexpr UINT SPI_GETSCREENSAVEACTIVE = 0x0010;
inline constexpr UINT SPI_SETSCREENSAVEACTIVE = 0x0011;
inline constexpr UINT SPI_SETDESKWALLPAPER = 0x0014;
inline constexpr UINT SPI_SETWORKAREA = 0x002F;
inline constexpr UINT SPI_GETWORKAREA = 0x0030;
inline constexpr UINT SPI_SETSCREENSAVERRUNNING = 0x0061;
inline constexpr UINT SPI_SCREENSAVERRUNNING = SPI_SETSCREENSAVERRUNNING;
inline constexpr UINT SPI_GETSCREENSAVERRUNNING = 0x0072;
inline constexpr UINT SPI_GETDESKWALLPAPER = 0x0073;

inline constexpr UINT SPIF_UPDATEINIFILE = 0x0001;
inline constexpr UINT SPIF_SENDWININICHANGE = 0x0002;
inline constexpr UINT SPIF_SENDCHANGE = SPIF_SENDWININICHANGE;

// The work area (a RECT: the primary monitor's, or with SPI_SETWORKAREA the monitor's that
// holds the given rectangle; a null RECT gives the primary its whole screen back); the
// wallpaper (a path; "" for none): the file must exist, the path is kept for the session and,
// with SPIF_UPDATEINIFILE, in HKEY_CURRENT_USER\Control Panel\Desktop "Wallpaper" under
// NORV_ROOT; with NORV_WALLPAPER=desktop it is also handed to the desktop through the XDG
// desktop portal; SPI_GETDESKWALLPAPER copies up to uiParam characters. The screen saver's
// flags: active (uiParam TRUE or FALSE; get into a BOOL), its time-out in seconds, and whether
// one runs (set by uiParam, the old value into a BOOL at pvParam). With SPIF_UPDATEINIFILE the
// active flag and the time-out are kept in the same registry key.
BOOL SystemParametersInfoA(UINT action, UINT ui_param, LPVOID pv_param, UINT win_ini);
