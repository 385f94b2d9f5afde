// What tests do to the virtual display: make every DirectDraw surface lost, as a mode switch by
// another program would, and make the display behave like a less able card.
#pragma once

#include "win/ddraw.h"

namespace norv::ddraw {

// Every surface existing now reports DDERR_SURFACELOST until it is restored.
void lose_all_surfaces();

// Operations a busy card answers with DDERR_SURFACEBUSY or DDERR_WASSTILLDRAWING.
enum class Busy { flip, flip_status, vertical_blank, blt, blt_done, can_blt };
// The next `count` calls of the operation answer `result` and do nothing.
void inject_busy(Busy operation, HRESULT result, int count);
// The driver's capabilities lose the `removed` bits of dwCaps and gain the `added` ones
// (DDCAPS_NOHARDWARE, DDCAPS_BANKSWITCHED ...).
void inject_driver_caps(DWORD removed, DWORD added);
// Surfaces and modes of `depth` report `format` in place of the standard one.
void inject_pixel_format(DWORD depth, const DDPIXELFORMAT& format);
void clear_injections();

// Captured frames (NORV_CAPTURE) are written on a thread of their own; this returns once every
// frame presented so far is in its file.
void wait_for_captured_frames();

}  // namespace norv::ddraw
