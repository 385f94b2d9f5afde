/*
 * Reads the simulator's option text into a SimOptions. parse_sim_options() cuts the text at commas
 * and each piece at its first equals sign; apply() then picks the field by key and has the value
 * converted and checked. The first bad piece ends the parse with a message. Keys left out keep
 * their defaults, and a repeated key takes its last value.
 */
#include "parport/sim/sim_options.h"

#include <charconv>
#include <string_view>

namespace norv::parport::sim {
namespace {

bool to_int(std::string_view text, int low, int high, int& value) {
  int parsed = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // The end check refuses trailing text such as "40ms". `value` is untouched on failure.
  if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

bool to_double(std::string_view text, double low, double high, double& value) {
  double parsed = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // Written as a negated range test so that NaN, which from_chars accepts and which fails both
  // comparisons, is refused.
  if (error != std::errc() || end != text.data() + text.size() || !(parsed >= low && parsed <= high)) return false;
  value = parsed;
  return true;
}

bool to_switch(std::string_view text, bool& value) {
  if (text == "1") value = true;
  else if (text == "0") value = false;
  else return false;
  return true;
}

bool to_word(std::string_view text, std::string_view on, std::string_view off, bool& value) {
  if (text == on) value = true;
  else if (text == off) value = false;
  else return false;
  return true;
}

// One KEY=VALUE pair into the options; false when the key is unknown or the value out of range.
bool apply(SimOptions& o, std::string_view key, std::string_view value) {
  if (key == "ports") return to_int(value, 0, 11, o.ports);
  if (key == "camera") return to_int(value, 0, 11, o.camera);
  // Starts at 1 because the camera counts a read before comparing, so 0 would never match.
  if (key == "repeat") return to_int(value, 1, 16, o.repeat);
  if (key == "offset") return to_int(value, -64, 64, o.offset);
  if (key == "field_delay") {
    if (value == "never") {
      o.field_delay_ms.reset();
      return true;
    }
    int ms = 0;
    if (!to_int(value, 0, 60000, ms)) return false;
    o.field_delay_ms = ms;
    return true;
  }
  if (key == "scene") {
    // Only an empty name is refused here; whether the scene can be loaded shows later, in
    // Scene::load().
    if (value.empty()) return false;
    o.scene = std::string(value);
    return true;
  }
  if (key == "colour") return to_switch(value, o.colour);
  if (key == "signal") return to_switch(value, o.signal);
  if (key == "hot") return to_switch(value, o.hot);
  if (key == "battery") return to_word(value, "low", "good", o.battery_low);
  if (key == "fail_config") return to_int(value, 0, 1000, o.fail_config);
  if (key == "echo_error") return to_int(value, 0, 1536, o.echo_error);
  if (key == "lose_field") return to_int(value, 0, 1000000, o.lose_field);
  if (key == "parity") return to_word(value, "wrong", "right", o.parity_wrong);
  if (key == "jitter") return to_double(value, 0, 32, o.jitter);
  if (key == "noise") return to_int(value, 0, 64, o.noise);
  if (key == "clip") return to_switch(value, o.clip);
  if (key == "burst") return to_switch(value, o.burst);
  return false;
}

// `text` in double quotes, for a message.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}

}  // namespace

std::optional<SimOptions> parse_sim_options(const std::string& text, std::string& error) {
  SimOptions options;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    // The last pair has no comma, and substr with npos then takes the whole rest. Every comma
    // splits, so a scene path cannot contain one.
    const std::string_view pair = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos) {
      error = quoted(pair) + " is not KEY=VALUE";
      return std::nullopt;
    }
    const std::string_view key = pair.substr(0, equals);
    const std::string_view value = pair.substr(equals + 1);
    if (!apply(options, key, value)) {
      error = quoted(pair) + " names no option or a value outside its range";
      return std::nullopt;
    }
  }
  // Checked after all pairs so that their order does not matter: "camera=3,ports=4" passes.
  // "ports=0" alone fails because camera defaults to 1; it needs "camera=0" as well.
  if (options.camera > options.ports) {
    error = "camera=" + std::to_string(options.camera) + " names a port beyond ports=" + std::to_string(options.ports);
    return std::nullopt;
  }
  return options;
}

}  // namespace norv::parport::sim
