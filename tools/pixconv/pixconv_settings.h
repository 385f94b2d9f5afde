// The key=value settings of pixconv and how they reach the translators.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pixvert/format.h"

namespace pixconv {

struct Settings {
  std::optional<int> quality;        // the save translator's compression value
  std::optional<int> scaleDenominator;  // the load translator's load scale, 1/N
  std::optional<long> compression;   // the save translator's compression choice
  std::optional<long> depth;         // the save translator's depth flag
};

// Parses "key=value" arguments; on a wrong one, answers false with the reason in `error`.
bool parse_settings(const std::vector<std::string>& arguments, Settings* settings, std::string* error);

// Hands the load-side settings to the translator that will read the file.
bool apply_load_settings(const Settings& settings, IPixvertFormat* format, std::string* error);
// Hands the save-side settings to the translator that will write the file.
bool apply_save_settings(const Settings& settings, IPixvertFormat* format, std::string* error);

}  // namespace pixconv
