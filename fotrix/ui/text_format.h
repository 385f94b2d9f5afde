// Texts from the panel file and the resource library that carry a number: the first "%d" takes
// the number and every other character stays as it is, so that such a text can never make the
// formatting read arguments that are not there.
#pragma once

#include <string>
#include <string_view>

#include "ctlkit/control.h"

namespace fotrix::ui {

std::string FormatNumber(std::string_view format, long value);

// The text a control shows (its attribute 21); empty for none.
std::string ControlText(INorvControl* control);

}  // namespace fotrix::ui
