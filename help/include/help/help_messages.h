// Window messages of the help panel window. The picon messages are sent on to the host's
// window: lParam is the picon's name, valid only during the call.
#pragma once

#include "win/types.h"

inline constexpr UINT HSM_SHOWPAGE = 1031;     // posted: an HREF page is pending
inline constexpr UINT HSM_RUNPROGRAM = 1032;   // posted: a PROG link was clicked
inline constexpr UINT HSM_OPENVIEWER = 1033;   // posted: a VIEW link was clicked
inline constexpr UINT HSM_PICONCLICK = 1034;   // sent: a picon was pressed
inline constexpr UINT HSM_PICONDBLCLK = 1035;  // sent: a picon was double-clicked
