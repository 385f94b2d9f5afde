// What tests do to the virtual display: make every DirectDraw surface lost, as a mode switch by
// another program would.
#pragma once

namespace norv::ddraw {

// Every surface existing now reports DDERR_SURFACELOST until it is restored.
void lose_all_surfaces();

}  // namespace norv::ddraw
