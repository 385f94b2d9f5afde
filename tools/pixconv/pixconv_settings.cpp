/*
 * Turns key=value arguments into optional values and hands those that are set to a translator.
 * parse_settings checks only their form and, for quality, a wide range; whether a translator
 * accepts a value shows later, in apply_load_settings and apply_save_settings. All three stop at
 * the first failure with false and a text in `error`, and what was stored or applied before it
 * stays in place.
 */
#include "pixconv_settings.h"

#include <charconv>

namespace pixconv {
namespace {

// The whole text has to be the number: "10x" stops before the x and an empty text holds none, so
// both fail. from_chars also refuses leading spaces, a plus sign and values that T cannot hold.
template <class T>
bool parse_number(const std::string& text, T* value) {
  const char* end = text.data() + text.size();
  auto [stop, problem] = std::from_chars(text.data(), end, *value);
  return problem == std::errc{} && stop == end;
}

std::string hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// The translator's capability table, or null with the reason when it has none.
IPixvertFormatInfo* capabilities(IPixvertFormat* format, const char* setting, std::string* error) {
  // The reference that QueryInterface gives passes to the caller, who has to Release it.
  IPixvertFormatInfo* info = nullptr;
  if (FAILED(format->QueryInterface(IID_IPixvertFormatInfo, reinterpret_cast<void**>(&info))) ||
      info == nullptr) {
    *error = std::string("the output format has no ") + setting + " setting";
    return nullptr;
  }
  return info;
}

}  // namespace

// A key given twice keeps its last value.
bool parse_settings(const std::vector<std::string>& arguments, Settings* settings, std::string* error) {
  for (const std::string& argument : arguments) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) {
      *error = "\"" + argument + "\" is not a key=value setting";
      return false;
    }
    // Only the first equals sign divides, so any later one stays in the value.
    const std::string key = argument.substr(0, equals), value = argument.substr(equals + 1);
    bool good = false;
    if (key == "quality") {
      int quality = 0;
      // The upper limit fits the WORD that apply_save_settings narrows the value to; without it
      // 65,546 would arrive as 10.
      good = parse_number(value, &quality) && quality >= 0 && quality <= 0xFFFF;
      if (good) settings->quality = quality;
    } else if (key == "scale") {
      int denominator = 0;
      // rfind from position 0 tests only the start of the text: "1/4" gives 4, while "4" and "2/4"
      // are refused.
      good = value.rfind("1/", 0) == 0 && parse_number(value.substr(2), &denominator);
      if (good) settings->scaleDenominator = denominator;
    } else if (key == "compression") {
      long choice = 0;
      good = parse_number(value, &choice);
      if (good) settings->compression = choice;
    } else if (key == "depth") {
      long flag = 0;
      good = parse_number(value, &flag);
      if (good) settings->depth = flag;
    } else {
      *error = "unknown setting \"" + key + "\" (known: quality, scale, compression, depth)";
      return false;
    }
    if (!good) {
      *error = "bad value \"" + value + "\" for " + key;
      return false;
    }
  }
  return true;
}

bool apply_load_settings(const Settings& settings, IPixvertFormat* format, std::string* error) {
  if (!settings.scaleDenominator) return true;
  const HRESULT hr = format->SetLoadScale(1, *settings.scaleDenominator);
  if (FAILED(hr)) {
    *error = "the input format cannot load at scale 1/" + std::to_string(*settings.scaleDenominator) +
             " (" + hex(hr) + ")";
    return false;
  }
  return true;
}

bool apply_save_settings(const Settings& settings, IPixvertFormat* format, std::string* error) {
  if (settings.quality) {
    IPixvertFormatInfo* info = capabilities(format, "quality", error);
    if (info == nullptr) return false;
    // Starts at 0, so a translator that reports no maximum is treated as having no quality
    // setting, and SetCompressionValue is then not called.
    WORD largest = 0;
    info->GetCompressionMax(&largest);
    const HRESULT hr = largest == 0 ? S_FALSE : info->SetCompressionValue(static_cast<WORD>(*settings.quality));
    // Released before the results are judged, so that neither error return below leaks the table.
    info->Release();
    if (largest == 0) {
      *error = "the output format has no quality setting";
      return false;
    }
    // S_FALSE counts as a refusal here, whereas for the depth below only a failure code does.
    if (hr != S_OK) {
      *error = "quality " + std::to_string(*settings.quality) + " is outside 0 to " + std::to_string(largest);
      return false;
    }
  }
  if (settings.depth) {
    IPixvertFormatInfo* info = capabilities(format, "depth", error);
    if (info == nullptr) return false;
    const HRESULT hr = info->SetDepth(*settings.depth);
    info->Release();
    if (FAILED(hr)) {
      *error = "the output format cannot save depth " + std::to_string(*settings.depth) + " (" + hex(hr) + ")";
      return false;
    }
  }
  if (settings.compression) {
    const HRESULT hr = format->SetCompression(*settings.compression);
    // Some translators answer S_FALSE for every choice they take, others for one they decline;
    // the choice read back tells which.
    LONG taken = *settings.compression;
    // After S_OK `taken` still equals the choice asked for and passes. After S_FALSE it becomes
    // what the translator reports: asking for 2 and reading back 0 is refused. If reading back
    // fails, the choice counts as taken.
    if (hr == S_FALSE && FAILED(format->GetCompression(&taken))) taken = *settings.compression;
    if (FAILED(hr) || taken != *settings.compression) {
      *error = "the output format has no compression choice " + std::to_string(*settings.compression) +
               " (" + hex(hr) + ")";
      return false;
    }
  }
  return true;
}

}  // namespace pixconv
