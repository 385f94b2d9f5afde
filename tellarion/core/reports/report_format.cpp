/*
 * Builds the log's head and result lines, and puts values into box texts by plain search and
 * replace.
 */
#include "reports/report_format.h"

#include <cstdio>

namespace tellarion::reports {

std::string HeadLine(const char* kind, const std::string& function, const std::string& file, int line) {
  return std::string(kind) + " reported by " + function + " in " + file + " at line " + std::to_string(line);
}

std::string ResultLine(std::uint32_t code) {
  char text[40];
  // Padded to eight digits, so code 5 is written as 0x00000005.
  std::snprintf(text, sizeof text, "    hResult = 0x%08X", unsigned(code));
  return text;
}

std::string FillPlaceholders(std::string text, const std::string& mode_name, double refresh_rate) {
  if (std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, mode_name);
  if (std::size_t at = text.find("%0.0lf"); at != std::string::npos) {
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.0f", refresh_rate);
    // Six is the length of "%0.0lf"; a rate of 59.94 puts "60" in its place.
    text.replace(at, 6, rate);
  }
  return text;
}

}  // namespace tellarion::reports
