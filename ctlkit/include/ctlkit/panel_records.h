// The panel's fixed records, as panel files store them: its property block (geometry, colours,
// looks, window-button areas) and the place of each child. Fixed widths, little-endian, every
// size pinned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/types.h"

namespace ctlkit {

struct PanelProperties {
  std::uint16_t outerMargin;         // inset of the face from the client edge
  std::uint16_t bevelWidth;          // bevel of the rendered face
  std::uint32_t faceColour;          // COLORREF
  std::uint32_t renderStyle;         // style value of the face renderers
  std::int32_t colourSourceWidth;
  std::int32_t colourSourceHeight;
  std::int32_t insetWidth;           // the inset area, in client coordinates
  std::int32_t insetHeight;
  std::int32_t insetX;
  std::int32_t insetY;               // also the header height of the arrangement
  std::uint16_t insetBevel;
  std::uint16_t insetRadius;         // radius of the joins between the inset area and the face
  std::uint16_t insetStyle;
  std::uint16_t reserved0;
  std::uint32_t insetColour;         // COLORREF
  std::uint32_t insetFlags;
  std::uint32_t reserved1;
  std::int32_t regionOffsetX;        // where the window region lies
  std::int32_t regionOffsetY;
  RECT closeRect;                    // window-button areas, in background-picture coordinates
  RECT maximizeRect;
  RECT minimizeRect;
  RECT captionRect;
  std::int32_t cutoutCount;          // looks in use, at most kMaxLooks
  std::int32_t stretchX;             // stretch column of the background (0: half its width)
  std::int32_t stretchY;             // stretch row
  std::int32_t sizingBorder;         // width of the resize edge; 0: not resizable
  std::uint32_t marginColour;        // COLORREF of the margin band of a face without picture
};
static_assert(sizeof(PanelProperties) == 148);
static_assert(offsetof(PanelProperties, insetColour) == 44);
static_assert(offsetof(PanelProperties, regionOffsetX) == 56);
static_assert(offsetof(PanelProperties, closeRect) == 64);
static_assert(offsetof(PanelProperties, captionRect) == 112);
static_assert(offsetof(PanelProperties, cutoutCount) == 128);
static_assert(offsetof(PanelProperties, marginColour) == 144);

// A new panel's properties.
PanelProperties DefaultPanelProperties();

// The most looks a panel has: each is a window region and a cut-out list.
inline constexpr std::int32_t kMaxLooks = 32;

// layoutFlags: how the arrangement places a child.
inline constexpr std::uint32_t kLayoutNewRow = 0x1;         // starts a row and a group
inline constexpr std::uint32_t kLayoutNoGap = 0x2;          // no gap before it, not counted for the gap
inline constexpr std::uint32_t kLayoutAlignTop = 0x4;       // keeps the row's top
inline constexpr std::uint32_t kLayoutAlignBottom = 0x8;    // bottom aligned
inline constexpr std::uint32_t kLayoutUncountedRow = 0x10;  // its new row is no row, its group adds no gap

// entryFlags.
inline constexpr std::uint32_t kEntryHidden = 0x1;  // hidden by SetControlsHidden
inline constexpr std::uint32_t kEntryFixed = 0x2;   // a stored position the arrangement keeps

// One child's place, in the order of adding.
struct PanelPositionInfo {
  std::uint32_t layoutFlags;
  std::int32_t x;       // position of the child's window in the host window's client area
  std::int32_t y;
  std::int32_t width;   // preferred size at the last arrangement
  std::int32_t height;
  std::uint32_t entryFlags;
  char name[256];       // the child's text when it was added
};
static_assert(sizeof(PanelPositionInfo) == 280);
static_assert(offsetof(PanelPositionInfo, name) == 24);

}  // namespace ctlkit
