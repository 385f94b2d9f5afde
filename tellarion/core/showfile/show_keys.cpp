/*
 * Turns the key text of a show file line into a key value, accepting any non-empty leading part of
 * a name. Match settles the background colour names first and then walks a table whose order
 * decides between names that begin alike. The lookups keep no state.
 */
#include "showfile/show_keys.h"

#include <utility>

namespace tellarion::showkeys {

bool IsLeadingPart(std::string_view key, std::string_view name) {
  return !key.empty() && key.size() <= name.size() && name.substr(0, key.size()) == key;
}

bool MatchesAux(std::string_view key, int number) {
  static constexpr std::string_view kNames[] = {"AuxSource1", "AuxSource2", "AuxSource3", "AuxSource4"};
  // The range test has to come first because number - 1 indexes kNames. A short key such as "Aux"
  // matches each of the four numbers.
  return number >= 1 && number <= 4 && IsLeadingPart(key, kNames[number - 1]);
}

Key Match(std::string_view key) {
  constexpr std::string_view kBackground = "BackgroundColor";
  if (key.size() >= kBackground.size() && key.substr(0, kBackground.size()) == kBackground)
    return key.size() == kBackground.size() ? Key::kBackgroundColor : Key::kIndexedBackgroundColor;
  static constexpr std::pair<std::string_view, Key> kTable[] = {
      {"Balance", Key::kBalance},         {"Delay", Key::kDelay},
      {"DelayEnable", Key::kDelayEnable}, {"Direction", Key::kDirection},
      {"Duration", Key::kDuration},       {"DurationEnable", Key::kDurationEnable},
      {"Filename", Key::kFilename},       {"Loop", Key::kLoop},
      {"LoopBackgroundAudio", Key::kLoopBackgroundAudio},
      {"Scale", Key::kScale},             {"SoundFilename", Key::kSoundFilename},
      {"Speed", Key::kSpeed},             {"Type", Key::kType},
      {"Volume", Key::kVolume},           {"WaitForInput", Key::kWaitForInput},
      {"X", Key::kX},                     {"Y", Key::kY},
  };
  // The first hit wins: "D" and "Delay" give kDelay, "DelayE" gives kDelayEnable. An empty key
  // matches no entry and ends as kNone.
  for (const auto& [name, value] : kTable)
    if (IsLeadingPart(key, name)) return value;
  return Key::kNone;
}

}  // namespace tellarion::showkeys
