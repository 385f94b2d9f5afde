// Stand-in for the control's look block and the process-wide look defaults until the library's
// attribute module provides them; the control reaches them only through the names below.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace ctlkit {

struct LookBlock {
  std::int32_t border_x = 0;
  std::int32_t border_y = 0;
  char font_face[30] = "Arial";
  std::int16_t font_size = 14;
  std::int16_t font_style = 3;
  std::int32_t handle_width = -1;
  std::int32_t handle_height = -1;
  char text[80] = {};
  std::int32_t content_flags = 0;
  std::int32_t string_id = 0;
  std::int32_t region_offset_x = 0;
  std::int32_t region_offset_y = 0;
};

// The block every control copies when it is made.
const LookBlock& LookDefaults();
// Milliseconds of the hover highlight's check; 0 or less turns the highlight off.
long ExcitementPeriod();
void SetExcitementPeriod(long milliseconds);

}  // namespace ctlkit
