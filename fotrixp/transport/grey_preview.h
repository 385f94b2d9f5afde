// The grey preview read through the port lines, as the direct port transport and the camera's
// driver both read it: the field strobe, 120 rows of 160 pixels at half the sampling rate spread
// over 138 source lines, and the over-exposure test.
#pragma once

#include <functional>

#include "transport/port_lines.h"
#include "win/types.h"

namespace fotrixp {

inline constexpr int kGreyPreviewWidth = 160;
inline constexpr int kGreyPreviewRows = 120;

// Control bit 2 low, then high, with data bit 7 low: the camera captures a field.
void PulseFieldStrobe(PortLines& lines);

// Has the camera capture a preview field (after the pacing delay once calibrated) and waits for
// it: true when it answered, in time or after a second strobe with the auto-feed line off
// (`on_silence` runs before that one).
bool StartPreviewField(PortLines& lines, bool auto_feed, const std::function<void()>& on_silence);

// Reads a captured field's grey frame into `bits` (bottom-up rows of 160 pixels); false when
// `cancelled` said so part-way.
bool ReadGreyFrame(PortLines& lines, BYTE* bits, const std::function<bool()>& cancelled);

// Over-exposed: more than 160 neighbouring pixel pairs at full white.
bool GreyFrameIsHot(const BYTE* bits);

}  // namespace fotrixp
