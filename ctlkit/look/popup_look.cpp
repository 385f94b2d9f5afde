// The popups' look keys and their readings.
#include "look/popup_look.h"

#include <cstdlib>

#include "ctlkit/look_config.h"

namespace ctlkit {

// Starts from the defaults and replaces a field when its key is found, so a partial configuration
// keeps the remaining defaults.
PopupLook ReadPopupLook(const LookConfig* config, PopupLook defaults) {
  PopupLook look = defaults;
  if (config == nullptr) return look;
  // Drops the sign, so -8 reads as 8. Text that is not a number reads as 0 and still overrides the
  // default. A missing key leaves the output alone, so the shared value below is meaningful only
  // after a true return.
  auto number = [&](const char* key, long* out) {
    const char* value = config->Find(key);
    if (value != nullptr) *out = std::labs(std::atol(value));
    return value != nullptr;
  };
  if (const char* value = config->Find("popup.slab.color")) look.slab_colour = ParseLookColour(value);
  if (const char* value = config->Find("popup.color.text.normal")) look.text_colour = ParseLookColour(value);
  long value = 0;
  if (number("popup.shadow.xofs", &value)) look.shadow_x = std::int16_t(value);
  if (number("popup.shadow.yofs", &value)) look.shadow_y = std::int16_t(value);
  // The low eight bits count: 255 stays 255, but 256 wraps to 0.
  if (number("popup.shadow.trans", &value)) look.shadow_alpha = int(value & 0xFF);
  if (number("popup.edge.rounding", &value)) look.edge_rounding = int(value);
  if (const char* text = config->Find("popup.frame.color")) look.frame_colour = ParseLookColour(text);
  if (const char* text = config->Find("popup.color.text.highlight")) look.highlight_colour = ParseLookColour(text);
  if (const char* text = config->Find("popup.color.text.greyed")) look.greyed_colour = ParseLookColour(text);
  if (number("popup.frame.trans", &value)) look.frame_alpha = int(value & 0xFF);
  if (number("popup.frame.size", &value)) look.frame_size = int(value & 0xFF);
  // These read signed, in 16 bits.
  if (const char* text = config->Find("popup.renderstyle")) look.render_style = std::int16_t(std::atol(text));
  if (const char* text = config->Find("popup.line.space")) look.line_space = std::int16_t(std::atol(text));
  // Needs a leading nonzero number; a word such as true reads as 0 and leaves it off.
  if (const char* text = config->Find("popup.option.popout")) look.pop_out = std::atol(text) != 0;
  return look;
}

}  // namespace ctlkit
