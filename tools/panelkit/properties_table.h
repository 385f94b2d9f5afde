#pragma once
// The fields of a panel's property block by their names, as panel descriptions give them:
// numbers, colours ("#rrggbb") and rectangles ([left, top, right, bottom]).

#include <cstddef>
#include <span>
#include <string_view>

#include "ctlkit/panel_records.h"

namespace panelkit {

enum class FieldKind { Unsigned16, Signed32, Unsigned32, Colour, Rectangle };

struct PropertyField {
  const char* name;
  std::size_t offset;
  FieldKind kind;
};

std::span<const PropertyField> PropertyFields();
const PropertyField* FindPropertyField(std::string_view name);

}  // namespace panelkit
