// What the two scroll bars share: their length w and thickness h whatever their orientation, the
// placing of a box along them, and their streams.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ctlkit/control_base.h"
#include "slider/norv_slider.h"
#include "streams/flag_stream.h"

namespace ctlkit {

// The requested size, at least 40 long and 20 thick.
inline SIZE BarSize(NorvControl& bar) {
  SIZE requested{};
  bar.NorvControl::GetSize(kSizeHandle, &requested);
  return SIZE{std::max<LONG>(requested.cx, 40), std::max<LONG>(requested.cy, 20)};
}

struct BarBox {
  LONG x, y, width, height;
};

// A box worked out along the bar, placed in the target at `offset`; a vertical bar swaps it.
inline BarBox PlaceOnBar(bool vertical, POINT offset, LONG along, LONG across, LONG length, LONG thickness) {
  return vertical ? BarBox{offset.x + across, offset.y + along, thickness, length}
                  : BarBox{offset.x + along, offset.y + across, length, thickness};
}

// The bar's flag stream, then the base's streams. The orientation is recorded in the style
// flags, never cleared; loading does not restore it.
inline HRESULT SaveBar(NorvControl& bar, IStorage* storage, const OLECHAR* stream, std::int32_t flag, bool vertical) {
  if (storage == nullptr) return E_INVALIDARG;
  const HRESULT written = WriteFlagStream(storage, stream, flag);
  if (vertical) bar.look().reserved1 |= kSliderSavedVertical;
  if (FAILED(written)) return written;
  return bar.NorvControl::Save(storage);
}

inline HRESULT LoadBar(NorvControl& bar, IStorage* storage, const OLECHAR* stream, std::int32_t* flag) {
  if (storage == nullptr) return E_INVALIDARG;
  ReadFlagStream(storage, stream, flag);
  return bar.NorvControl::Load(storage);
}

}  // namespace ctlkit
