// Small helpers of the item operations: typed property reads with the defaults record's value,
// the constant lengths and the clamping of master settings.
#pragma once

#include <string>
#include <vector>

#include "tellarion/result_codes.h"
#include "tellarion/show_object.h"
#include "win/types.h"

namespace tellarion::detail {

// The report text that names the file behind the engine's "unable to open file": the first of
// the files the command was given that cannot be opened for reading, else the first of them (a
// container without the stream asked for opens). Empty for any other answer.
std::string FileNotOpenedText(HRESULT result, const std::vector<std::string>& files);

// Fading the first item in from black, the first colour and the trailer.
inline constexpr double kFadeInSeconds = 1.25;
// The cross-fade that stands in for a missing effect.
inline constexpr double kMissingEffectSeconds = 0.5;

inline double Double(const ShowObject& item, int id) {
  double value = 0.0;
  ShowObject::Defaults().GetDoubleProperty(id, &value);
  item.GetDoubleProperty(id, &value);
  return value;
}

inline bool Bool(const ShowObject& item, int id) {
  bool value = false;
  ShowObject::Defaults().GetBoolProperty(id, &value);
  item.GetBoolProperty(id, &value);
  return value;
}

inline double Clamp01(double value) { return value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value; }

inline bool EndsWithNoCase(const std::string& text, const char* suffix) {
  std::string tail(suffix);
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char a = text[text.size() - tail.size() + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != tail[i]) return false;
  }
  return true;
}

// Puts another file name into the same folder as the item's file.
inline void ReplaceFileName(ShowObject* item, const char* name) {
  const std::string& file = item->main_file();
  std::size_t slash = file.find_last_of("\\/");
  std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  item->SetMainFile((folder + name).c_str());
}

}  // namespace tellarion::detail
