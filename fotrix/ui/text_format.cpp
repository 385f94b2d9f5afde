/*
 * Puts a number into a text and reads a control's text as a string.
 */
#include "ui/text_format.h"

#include <cstring>

#include "ctlkit/look_block.h"

namespace fotrix::ui {

std::string FormatNumber(std::string_view format, long value) {
  const std::size_t at = format.find("%d");
  if (at == std::string_view::npos) return std::string(format);
  // "Shot %d of %d" with 3 becomes "Shot 3 of %d".
  std::string text(format.substr(0, at));
  text += std::to_string(value);
  text += format.substr(at + 2);
  return text;
}

std::string ControlText(INorvControl* control) {
  char text[ctlkit::kLookTextMax + 1] = {};
  if (control == nullptr || FAILED(control->GetAttribute(ctlkit::kAttrText, text))) return {};
  // strnlen stops at the buffer's end even if no terminator was written.
  return std::string(text, strnlen(text, sizeof text));
}

}  // namespace fotrix::ui
