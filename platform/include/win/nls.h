// National-language support: text between code pages and UTF-16, and dates and times as text.
//
// The "A" functions take UTF-8 text (a byte that is no UTF-8 reads as code page 1252), so the
// ANSI, OEM and thread code pages are that text; CP_UTF8 is strict UTF-8 and 1252 the Windows
// Latin 1 code page. Dates and times are written as United States English writes them, whatever
// locale is named.
#pragma once

#include "win/timing.h"
#include "win/types.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_MACCP = 2;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x00000001;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
inline constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
inline constexpr DWORD WC_DEFAULTCHAR = 0x00000040;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// `bytes` -1: the text ends at its NUL, which is converted too. `wide_size` 0: the number of
// UTF-16 units needed. 0 on failure: ERROR_INVALID_PARAMETER (no text, an unknown code page),
// ERROR_INSUFFICIENT_BUFFER, ERROR_NO_UNICODE_TRANSLATION (MB_ERR_INVALID_CHARS and a byte
// that is no character), ERROR_INVALID_FLAGS.
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int wide_size);
// `count` -1: up to and with the NUL. A character code page 1252 lacks becomes `default_char`
// ("?" when null) and sets *used_default. For CP_UTF8 both must be null.
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int count, LPSTR text, int size,
                        LPCSTR default_char, LPBOOL used_default);

inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr DWORD LOCALE_NOUSEROVERRIDE = 0x80000000;
inline constexpr DWORD LOCALE_USE_CP_ACP = 0x40000000;

inline constexpr DWORD DATE_SHORTDATE = 0x00000001;  // "M/d/yyyy"
inline constexpr DWORD DATE_LONGDATE = 0x00000002;   // "dddd, MMMM dd, yyyy"
inline constexpr DWORD TIME_NOMINUTESORSECONDS = 0x00000001;
inline constexpr DWORD TIME_NOSECONDS = 0x00000002;
inline constexpr DWORD TIME_NOTIMEMARKER = 0x00000004;
inline constexpr DWORD TIME_FORCE24HOURFORMAT = 0x00000008;  // the standard time is "h:mm:ss tt"

// The date (null: today, local time) in `format` ("d", "dd", "ddd", "dddd", "M" ... "MMMM", "y",
// "yy", "yyyy", "gg", text in single quotes) or, without one, in the form the flags choose. The
// characters written with the NUL, or needed when `size` is 0; 0 on failure
// (ERROR_INVALID_PARAMETER for a date that does not exist, ERROR_INVALID_FLAGS,
// ERROR_INSUFFICIENT_BUFFER).
int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR text, int size);
// The same for a time ("h", "hh", "H", "HH", "m", "mm", "s", "ss", "t", "tt"); the flags also
// leave out the seconds, minutes or time marker of a given format.
int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR text, int size);
