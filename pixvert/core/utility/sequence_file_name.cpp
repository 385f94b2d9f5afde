/*
 * Splits a file name into the text before its number, the number and the text after it, and
 * decides whether two names belong to one sequence. from_parts records the digit positions that
 * same_sequence later uses to cut out prefix and suffix, so both sides must come from from_parts.
 * The number's value plays no part in the match; it is there for ordering.
 */
#include "pixvert/core/utility/sequence_file_name.h"

#include <cctype>

namespace pixvert {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equal_text(std::string_view a, std::string_view b, bool ignoreCase) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // toupper is undefined for negative values other than EOF, and a plain char above 127 can be
    // negative, hence the unsigned copies.
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (ignoreCase ? std::toupper(x) != std::toupper(y) : x != y) return false;
  }
  return true;
}

}  // namespace

SequenceFileName SequenceFileName::from_parts(std::string_view drive, std::string_view folder,
                                              std::string_view name, std::string_view extension) {
  SequenceFileName parsed;
  parsed.drive = drive;
  parsed.folder = folder;
  parsed.name = name;
  parsed.extensionAsGiven = extension;
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  for (char c : extension) parsed.extension += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  // The number: skip to the first digit, accumulate digits; a '.' right after them starts
  // fractional digits (a later '.' is passed over); anything else ends the number.
  std::size_t i = 0;
  while (i < name.size() && !is_digit(name[i])) ++i;
  if (i < name.size()) {
    parsed.firstDigit = static_cast<int>(i);
    parsed.hasNumber = true;
    bool fraction = false;
    double weight = 0.1;
    // For take12.50 the digits give 1, then 12; the dot starts the fraction, 5 adds 0.5 and 0 adds
    // nothing, so the number is 12.5 and lastDigit is 8. A second dot does not restart the
    // weights: v1.2.3 gives 1.23.
    for (; i < name.size(); ++i) {
      const char c = name[i];
      if (is_digit(c)) {
        parsed.lastDigit = static_cast<int>(i);
        if (fraction) {
          parsed.number += (c - '0') * weight;
          weight /= 10;
        } else {
          parsed.number = parsed.number * 10 + (c - '0');
        }
      } else if (c == '.' && i > 0 && is_digit(name[i - 1])) {
        fraction = true;
      } else if (c != '.' || !fraction) {
        break;
      }
    }
  }
  // Set even when the name has no digit; hasNumber tells the two cases apart.
  parsed.parsed = true;
  return parsed;
}

std::string SequenceFileName::full_path() const {
  // Uses the extension as given, since the upper-cased one has lost its dot and its original case.
  return drive + folder + name + extensionAsGiven;
}

bool same_sequence(const SequenceFileName& reference, const SequenceFileName& candidate,
                   const SequenceOptions& options) {
  // Both extensions were upper-cased in parsing, so tga and TGA are equal here.
  if (options.compareExtensions != 0 && reference.extension != candidate.extension) return false;
  // Only the start of the number must line up, not its length: frame9 and frame10 both start at
  // position 5 and match. A reference without a digit matches nothing.
  if (reference.firstDigit < 0 || reference.firstDigit != candidate.firstDigit) return false;
  const auto prefix = static_cast<std::size_t>(reference.firstDigit);
  if (!equal_text(std::string_view(reference.name).substr(0, prefix),
                  std::string_view(candidate.name).substr(0, prefix),
                  options.prefixIgnoresCase != 0))
    return false;
  if (options.compareSuffixLength == 0) return true;
  // Both names have a digit by now, so lastDigit + 1 is at most the name's length, and a name
  // ending in its number gives an empty suffix.
  const std::string_view refSuffix = std::string_view(reference.name).substr(
      static_cast<std::size_t>(reference.lastDigit + 1));
  const std::string_view candSuffix = std::string_view(candidate.name).substr(
      static_cast<std::size_t>(candidate.lastDigit + 1));
  // The lengths must agree even when the text is not compared: 01_a and 02_b can then match, 01_a
  // and 02_bc cannot.
  if (refSuffix.size() != candSuffix.size()) return false;
  if (options.compareSuffixText == 0) return true;
  return equal_text(refSuffix, candSuffix, options.suffixIgnoresCase != 0);
}

}  // namespace pixvert
