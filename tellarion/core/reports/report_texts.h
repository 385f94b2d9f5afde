// What a report writes and shows for each result code: its kind, its log text and the string
// identifiers of its user text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tellarion::reports {

// How the box for a code is composed.
enum class UserText {
  kStrings,          // the listed strings, joined
  kDisplayAnalysis,  // ReportDisplayInitFailure (engine started) or string 329
  kPlayModeAnalysis, // ReportPlayModeWarnings
};

struct CodeTexts {
  std::string log_text;  // empty: no line
  std::vector<unsigned> strings;
  UserText user = UserText::kStrings;
};

// The suite's error rule (and, for mail results, any code but 0).
bool IsError(std::uint32_t code, bool is_mail);
// Whether the box for the code is an error box: the error rule, or a plain system error number.
bool IsErrorBox(std::uint32_t code, bool is_mail);
// "Error", "Warning", "Information" or "Success" for the log's head line.
const char* KindText(std::uint32_t code, bool is_mail);
CodeTexts TextsFor(std::uint32_t code, bool is_mail);

// String identifiers.
inline constexpr unsigned kErrorTitle = 2;
inline constexpr unsigned kWarningTitle = 3;
inline constexpr unsigned kUseAnyway = 69;
inline constexpr unsigned kPlayModeNames = 70;  // 70, 71, 72

}  // namespace tellarion::reports
