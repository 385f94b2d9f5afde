// The property block's named fields, in the block's order.
#include "properties_table.h"

#include <array>
#include <string_view>

namespace panelkit {
namespace {

using ctlkit::PanelProperties;

// Ties each listed property name to its byte offset and kind in PanelProperties, so that a field
// can be reached from its name as text. FIELD makes the text and the offset from one identifier,
// so the two cannot drift apart; the kind is written by hand and must match the member's type.
#define FIELD(name, kind) PropertyField{#name, offsetof(PanelProperties, name), FieldKind::kind}

constexpr std::array kFields = {
    FIELD(outerMargin, Unsigned16),      FIELD(bevelWidth, Unsigned16),    FIELD(faceColour, Colour),
    FIELD(renderStyle, Unsigned32),      FIELD(colourSourceWidth, Signed32), FIELD(colourSourceHeight, Signed32),
    FIELD(insetWidth, Signed32),         FIELD(insetHeight, Signed32),     FIELD(insetX, Signed32),
    FIELD(insetY, Signed32),             FIELD(insetBevel, Unsigned16),    FIELD(insetRadius, Unsigned16),
    FIELD(insetStyle, Unsigned16),       FIELD(insetColour, Colour),       FIELD(insetFlags, Unsigned32),
    FIELD(regionOffsetX, Signed32),      FIELD(regionOffsetY, Signed32),   FIELD(closeRect, Rectangle),
    FIELD(maximizeRect, Rectangle),      FIELD(minimizeRect, Rectangle),   FIELD(captionRect, Rectangle),
    FIELD(cutoutCount, Signed32),        FIELD(stretchX, Signed32),        FIELD(stretchY, Signed32),
    FIELD(sizingBorder, Signed32),       FIELD(marginColour, Colour),
};

#undef FIELD

}  // namespace

std::span<const PropertyField> PropertyFields() { return kFields; }

// The match is exact, case included, and an unknown name gives nullptr. The pointer leads into the
// static table, so it stays valid.
const PropertyField* FindPropertyField(std::string_view name) {
  for (const PropertyField& field : kFields)
    if (name == field.name) return &field;
  return nullptr;
}

}  // namespace panelkit
