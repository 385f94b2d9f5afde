// The file-name pattern of a sequence folder. The pattern comes from a folder's name, so it is
// taken only when it holds at most one whole-number field (%d, %i, %u, %x or %X, with an
// optional 0 flag and width) and "%%" for a percent sign: any other field would make the
// scanner and the formatter reach for arguments that are not there. A pattern without a field
// numbers no file, so its folder has no run of pictures.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ctlkit {

class NumberPattern {
 public:
  static std::optional<NumberPattern> Parse(std::string_view text);

  // The number the scanner reads from the name through the pattern; text after the number
  // need not match.
  std::optional<long long> Match(const char* name) const;
  std::string Format(long long number) const;

 private:
  NumberPattern(std::string_view text, char conversion) : text_(text), conversion_(conversion) {}
  bool Unsigned() const;

  std::string text_;
  char conversion_;  // 0: the pattern has no number field
};

}  // namespace ctlkit
