// The dispatch ids of the control's events (its properties' and methods' ids stand in its
// dispatch map).
#pragma once

#include "win/oleauto.h"

namespace fotrix {

inline constexpr DISPID kEventFieldSnapped = 1;
inline constexpr DISPID kEventPictureAvailable = 2;
inline constexpr DISPID kEventPreviewAvailable = 3;
inline constexpr DISPID kEventReadyToSnap = 4;
inline constexpr DISPID kEventPowerChanged = 5;
inline constexpr DISPID kEventVideoThruChanged = 6;
inline constexpr DISPID kEventBatteryLowChanged = 7;
inline constexpr DISPID kEventVideoHotChanged = 8;
inline constexpr DISPID kEventVideoAvailChanged = 9;
inline constexpr DISPID kEventUIOpened = 10;
inline constexpr DISPID kEventUIClose = 11;
inline constexpr DISPID kEventPictureNameChanged = 12;
inline constexpr DISPID kEventRequestCloseUI = 13;
inline constexpr DISPID kEventDataAvailable = 14;
inline constexpr DISPID kEventPreviewTimeout = 15;

}  // namespace fotrix
