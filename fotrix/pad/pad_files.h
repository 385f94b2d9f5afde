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

// The number for a new raw file in `folder` (ending with a separator): one past the highest raw
// number there, or, when that would not fit four digits, the lowest number that no raw file
// has. Nothing when all are taken. Names are read as the pad writes them: hexadecimal digits
// from the second character on.
std::optional<int> NewRawNumber(const std::string& folder);

// The highest variant among the snap files of a raw number (-1 with none), or nothing when the
// raw number's raw file is not in the folder.
std::optional<int> HighestVariant(const std::string& folder, int raw_number);

}  // namespace fotrix
