// The keys of a show file's item sections, in the order the reader tries them and the writer
// writes them.
#pragma once

#include <string_view>

namespace tellarion::showkeys {

enum class Key {
  kNone,
  kAuxSource1, kAuxSource2, kAuxSource3, kAuxSource4,
  kBackgroundColor, kIndexedBackgroundColor,
  kBalance, kDelay, kDelayEnable, kDirection, kDuration, kDurationEnable, kFilename, kLoop,
  kLoopBackgroundAudio, kScale, kSoundFilename, kSpeed, kType, kVolume, kWaitForInput, kX, kY,
};

// The key a line's key text names (a leading part of a key's name, tried in table order; the
// two background colour keys by their first 15 letters). The aux sources are matched apart.
Key Match(std::string_view key);
// Whether the key text names the aux source 1..4 (each tried on its own).
bool MatchesAux(std::string_view key, int number);
// Whether `key` is a non-empty leading part of `name`.
bool IsLeadingPart(std::string_view key, std::string_view name);

}  // namespace tellarion::showkeys
