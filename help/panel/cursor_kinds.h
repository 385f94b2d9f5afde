// The cursor kinds the help server sets through the cursor provider.
#pragma once

namespace help {

inline constexpr long kCursorArrow = 0;
inline constexpr long kCursorBusy = 1;
inline constexpr long kCursorLink = 7;

}  // namespace help
