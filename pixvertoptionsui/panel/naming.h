// The file-sequence naming switches and the sample name they produce: the parts of a format's
// file name, the texts the sample is made of, and the sample itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pixvert/options.h"

namespace pixoptions {

// The record offsets of the five naming flags (32-bit each, in the sequence block).
inline constexpr std::size_t kNamingFlagOffsets[5] = {50, 54, 58, 62, 46};

std::int32_t NamingFlag(const PixvertOptions& record, int toggle);  // toggle 1..5
void SetNamingFlag(PixvertOptions* record, int toggle, std::int32_t value);

// A file name split as the naming sample uses it.
struct FileNameParts {
  std::string leading;    // the base name before its first digit (all of it without digits)
  std::string number;     // first to last digit, '.' allowed between digits; empty without digits
  std::string trailing;   // what follows the number
  std::string extension;  // with its dot, upper-cased
  bool has_number = false;
};
FileNameParts SplitFileName(const std::string& name);

// The texts a sample name is built from; an absent text falls back to a built-in literal.
struct SampleTexts {
  std::optional<std::string> leading_lower, leading_upper, number, off, trailing_upper, trailing_lower, any,
      extension;
};

// What the sample shows and which of toggles 3 and 4 can be used with these flags.
struct SampleName {
  std::string text;
  bool toggle3_enabled;
  bool toggle4_enabled;
};
SampleName BuildSampleName(const PixvertOptions& record, const SampleTexts& texts);

// Fills the leading, number, trailing and extension texts from a format's file name.
void TakeFileNameTexts(const std::string& name, SampleTexts* texts);

}  // namespace pixoptions
