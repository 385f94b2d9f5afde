// Sending a message to a window of another thread without waiting for ever: the caller gives up
// after a time when that thread does not answer (it is busy or no longer reads its messages).
#pragma once

#include "win/user.h"

inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// Nonzero when the window procedure ran and *result holds its answer. 0 on time-out (the last
// error is ERROR_TIMEOUT) or for a window that is gone; a message that timed out before its
// thread took it is withdrawn, so it never runs later. A window of the calling thread gets the
// message at once. SMTO_BLOCK: the caller answers no messages sent to it while it waits.
LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT flags, UINT timeout_ms,
                            DWORD_PTR* result);
