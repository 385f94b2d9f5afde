// One candidate file of a numbered sequence (frame001.tga, frame002.tga, ...), parsed.
#pragma once

#include <string>
#include <string_view>

#include "pixvert/options.h"

namespace pixvert {

struct SequenceFileName {
  std::string extension;  // upper-cased, without the dot
  std::string extensionAsGiven;  // with its dot, for the path
  std::string folder;
  std::string drive;
  std::string name;       // the file name without its extension
  int firstDigit = -1;    // positions in `name`, -1 without a digit
  int lastDigit = -1;
  bool parsed = false;
  double number = 0;
  bool hasNumber = false;

  // From the four parts of a full path (as _splitpath gives them).
  static SequenceFileName from_parts(std::string_view drive, std::string_view folder,
                                     std::string_view name, std::string_view extension);
  std::string full_path() const;
};

// Whether `candidate` belongs to the sequence of `reference` under `options`.
bool same_sequence(const SequenceFileName& reference, const SequenceFileName& candidate,
                   const SequenceOptions& options);

}  // namespace pixvert
