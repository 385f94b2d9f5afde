// The "RenderWindow" class that shows a help page: registered when the library loads and
// removed when it unloads.
#pragma once

#include "win/types.h"

namespace help {

inline constexpr const char* kRenderWindowClass = "RenderWindow";

bool RegisterRenderWindowClass(HINSTANCE library);
void UnregisterRenderWindowClass(HINSTANCE library);

}  // namespace help
