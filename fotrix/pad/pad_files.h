// The names of the pad folder's files: raw frames "S%04X.fud" (the raw number in four upper-case
// hexadecimal digits) and snaps "S%04X%04X.spd" (the raw number, then how many times that raw
// frame was processed before).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fotrix {

inline constexpr int kLargestPadNumber = 0xFFFF;

std::string RawFileName(int raw_number);
std::string SnapFileName(int raw_number, int variant);

// The fields of a pad file's name: the raw number from its characters 2 to 5 and the variant of a
// snap from its characters 6 to 9, as far as they are hexadecimal digits (0 without any); the
// caption the strip shows, "%d" of the raw number for a first processing, else "%d.%d".
int RawNumberOf(const std::string& name);
int VariantOf(const std::string& name);
std::string SnapCaption(const std::string& name);

// The name a quick save takes: `stamp` + `extension`, or, while `exists` says a name is taken,
// the stamp followed by 0, 1, 2, ... before the extension. Nothing when every counter is taken.
template <class Exists>
std::optional<std::string> QuickSaveName(const std::string& stamp, const std::string& extension, Exists exists) {
  std::string name = stamp + extension;
  for (int n = 0; exists(name); ++n) {
    if (n > 0xFFFF) return std::nullopt;
    name = stamp + std::to_string(n) + extension;
  }
  return name;
}

// The number for a new raw file in `folder` (ending with a separator): one past the highest raw
// number there, or, when that would not fit four digits, the lowest number that no raw file
// has. Nothing when all are taken. Names are read as the pad writes them: hexadecimal digits
// from the second character on.
std::optional<int> NewRawNumber(const std::string& folder);

// The highest variant among the snap files of a raw number (-1 with none), or nothing when the
// raw number's raw file is not in the folder.
std::optional<int> HighestVariant(const std::string& folder, int raw_number);

}  // namespace fotrix
