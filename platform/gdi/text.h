// Text layout shared by the text functions: the DC's realised font and per-character advances.
#pragma once

#include <string_view>
#include <vector>

#include "gdi/dc.h"
#include "gdi/font.h"

namespace norv::gdi {

// The DC's font at the DC's scale (null when no face could be found).
std::shared_ptr<FontInstance> dc_font(const DeviceContext& dc);

struct TextRun {
  std::u32string codes;
  std::vector<int> advances;  // device pixels, extra spacing and justification included
  int width = 0;
};

// Lays out bytes of text with the DC's character extra and justification; `dx` gives explicit
// advances per byte (ExtTextOutA) in logical units.
TextRun layout_text(const DeviceContext& dc, FontInstance& font, std::string_view bytes, const INT* dx = nullptr);

// Draws a laid-out run with its baseline-left at device (x, baseline).
void draw_run(DeviceContext& dc, FontInstance& font, const TextRun& run, int x, int baseline,
              const RECT* clip_device);

}  // namespace norv::gdi
