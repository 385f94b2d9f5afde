// Help files. The help host is a program of its own ("winhlp32"), started through the layer's
// program starts (so NORV_PROCESS_LOG records it) with the arguments
//   <help file> <command number> <data>
// where data is the context number for the context commands, the keyword for HELP_KEY and
// HELP_PARTIALKEY, and 0 otherwise.
#pragma once

#include "win/types.h"

inline constexpr UINT HELP_CONTEXT = 0x0001;
inline constexpr UINT HELP_QUIT = 0x0002;
inline constexpr UINT HELP_CONTENTS = 0x0003;
inline constexpr UINT HELP_INDEX = 0x0003;
inline constexpr UINT HELP_HELPONHELP = 0x0004;
inline constexpr UINT HELP_SETCONTENTS = 0x0005;
inline constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
inline constexpr UINT HELP_FORCEFILE = 0x0009;
inline constexpr UINT HELP_FINDER = 0x000B;
inline constexpr UINT HELP_KEY = 0x0101;
inline constexpr UINT HELP_PARTIALKEY = 0x0105;

// FALSE with ERROR_FILE_NOT_FOUND when the help file or the help host is missing; nothing
// starts then. HELP_QUIT starts nothing and answers TRUE.
BOOL WinHelpA(HWND window, LPCSTR help_file, UINT command, ULONG_PTR data);
