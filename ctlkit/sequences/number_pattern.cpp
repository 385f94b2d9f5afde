// Checking a folder's pattern, and scanning and formatting numbers through it.
#include "sequences/number_pattern.h"

#include <cstdio>

#include "win/crt.h"

namespace ctlkit {

// Admits a pattern as a format string only after checking that it asks for at most one whole
// number, then uses it both ways: Match scans a name into a number and Format writes a number into
// a name. In "img%03d.png" Parse skips the 0 and the width and keeps 'd', whose signedness later
// picks the argument's type; "%s" or "%ld" is refused.
std::optional<NumberPattern> NumberPattern::Parse(std::string_view text) {
  int fields = 0;
  char conversion = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    std::size_t at = i + 1;
    if (at < text.size() && text[at] == '0') ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == text.size()) return std::nullopt;
    conversion = text[at];
    if (std::string_view("diuxX").find(conversion) == std::string_view::npos) return std::nullopt;
    ++fields;
    // The scan resumes after the conversion letter, so a second field is still found and counted.
    i = at;
  }
  if (fields > 1) return std::nullopt;
  return NumberPattern(text, conversion);
}

bool NumberPattern::Unsigned() const { return conversion_ == 'u' || conversion_ == 'x' || conversion_ == 'X'; }

std::optional<long long> NumberPattern::Match(const char* name) const {
  if (conversion_ == 0) return std::nullopt;
  if (Unsigned()) {
    // Reading unsigned fields as unsigned keeps large numbers positive: ffffffff through %x gives
    // 4294967295, not -1.
    unsigned value = 0;
    if (std::sscanf(name, text_.c_str(), &value) != 1) return std::nullopt;
    return value;
  }
  int value = 0;
  if (std::sscanf(name, text_.c_str(), &value) != 1) return std::nullopt;
  return value;
}

std::string NumberPattern::Format(long long number) const {
  // The formatter writes at most 1024 characters and their terminator.
  char buffer[1025];
  if (Unsigned()) {
    wsprintfA(buffer, text_.c_str(), unsigned(number));
  } else {
    wsprintfA(buffer, text_.c_str(), int(number));
  }
  return buffer;
}

}  // namespace ctlkit
