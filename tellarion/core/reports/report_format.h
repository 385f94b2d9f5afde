// The report lines of the log and the filling of the box texts' placeholders.
#pragma once

#include <cstdint>
#include <string>

namespace tellarion::reports {

// "Error reported by A::B in file at line 12".
std::string HeadLine(const char* kind, const std::string& function, const std::string& file, int line);
// "    hResult = 0xE8110001".
std::string ResultLine(std::uint32_t code);
// Puts the play-mode name in place of the first "%s" and the refresh rate, without decimals, in
// place of the first "%0.0lf". The texts are never used as a format, so a stray "%" stays.
std::string FillPlaceholders(std::string text, const std::string& mode_name, double refresh_rate);

}  // namespace tellarion::reports
