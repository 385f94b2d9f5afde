// The look of the library's popups (popup list box, popup menu, message box): slab colour, drop
// shadow, text colour and edge rounding, from the popup.* keys of the look configuration. Each
// popup class keeps its own copy, read when the library's classes start.
#pragma once

#include <cstdint>

#include "win/types.h"

class LookConfig;

namespace ctlkit {

struct PopupLook {
  COLORREF slab_colour = 0x202000;       // popup.slab.color 0,32,32
  std::int16_t shadow_x = 8;             // popup.shadow.xofs
  std::int16_t shadow_y = 8;             // popup.shadow.yofs
  int shadow_alpha = 80;                 // popup.shadow.trans
  COLORREF text_colour = 0x48DF00;       // popup.color.text.normal 0,223,72
  int edge_rounding = 5;                 // popup.edge.rounding
  // The menus' own keys.
  int render_style = 0;                  // popup.renderstyle: 0 lit slab, 1 framed body, 2 frame
  int line_space = 2;                    // popup.line.space
  COLORREF frame_colour = 0xFFFFFF;      // popup.frame.color
  int frame_alpha = 255;                 // popup.frame.trans
  int frame_size = 3;                    // popup.frame.size
  COLORREF highlight_colour = 0x88FF50;  // popup.color.text.highlight 80,255,136
  COLORREF greyed_colour = 0x606060;     // popup.color.text.greyed 96,96,96
  bool pop_out = false;                  // popup.option.popout
};

// `defaults` overridden by each key the configuration holds (the defaults without one).
PopupLook ReadPopupLook(const LookConfig* config, PopupLook defaults = {});

}  // namespace ctlkit
