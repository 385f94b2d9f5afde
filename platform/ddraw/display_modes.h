// The virtual display: the modes it offers, the one in use, its vertical blank and the pixel
// formats of its depths.
#pragma once

#include <cstdint>
#include <vector>

#include "win/ddraw.h"

namespace norv::ddraw {

struct DisplayMode {
  DWORD width = 0;
  DWORD height = 0;
  DWORD depth = 0;  // 8, 15, 16, 24 or 32
  DWORD refresh = 0;
};

// 640x480 and the desktop size, each at every depth of NORV_DISPLAY_DEPTHS (a comma list of 8,
// 15, 16, 24 and 32; default all of them); refresh rates from NORV_REFRESH_RATES (a comma list,
// default the screen's, else 60).
std::vector<DWORD> refresh_rates();
std::vector<DWORD> offered_depths();
std::vector<DisplayMode> offered_modes();

// The mode in use (the desktop's own until a program sets another).
DisplayMode current_mode();
DisplayMode desktop_mode();
// Switches to a mode of the list (refresh 0: the first rate) by its depth, or by its bits per
// pixel where no mode has that depth; the vertical blank restarts. A switch to another size or
// depth, and the way back, post WM_DISPLAYCHANGE to every top-level window.
HRESULT set_mode(DWORD width, DWORD height, DWORD depth, DWORD refresh);
void restore_mode();
// A program takes exclusive full screen (begins) or leaves it: when it leaves, the windows hear
// of the desktop's mode (WM_DISPLAYCHANGE) unless they already have since it began.
void play_mode_changed(bool begins);

// Waits until the next vertical blank of the current mode; returns its time on the clock.
std::int64_t wait_for_vertical_blank();
// The time of the next vertical blank after now, without waiting for it.
std::int64_t next_vertical_blank();

// Bits per stored pixel of a depth (15 is stored in 16 bits), and the format a depth describes.
DWORD storage_bits(DWORD depth);
DDPIXELFORMAT pixel_format_of(DWORD depth);
// The depth a pixel format describes, or 0 when the layer has no such format.
DWORD depth_of(const DDPIXELFORMAT& format);

// Fills a description of a mode (size, pitch, format, refresh).
void describe_mode(const DisplayMode& mode, DDSURFACEDESC* desc, bool with_refresh);

}  // namespace norv::ddraw
