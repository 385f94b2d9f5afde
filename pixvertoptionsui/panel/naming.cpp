/*
 * Splits a file name into the text before its number, the number, the text after it and the
 * extension, and builds from these the sample that shows what the naming switches do.
 * TakeFileNameTexts puts the parts of a real name into SampleTexts; BuildSampleName then picks
 * among them by the five flags in the record. A text that was not supplied is replaced by a
 * literal.
 */
#include "panel/naming.h"

#include <array>
#include <cctype>
#include <cstring>

#include "win/file.h"

namespace pixoptions {
namespace {

std::string Upper(std::string text) {
  // The cast matters: toupper is undefined for negative values, which a plain char above 127 can
  // be.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// May return a reference to a temporary made from a literal, so the result must be used or copied
// within the same full expression.
const std::string& Or(const std::optional<std::string>& text, const std::string& otherwise) {
  return text ? *text : otherwise;
}

// The name made whole as the system would, so that a relative name splits like an open one.
std::string FullPath(const std::string& name) {
  std::array<char, 261> full{};
  char* part = nullptr;
  const DWORD length = GetFullPathNameA(name.c_str(), static_cast<DWORD>(full.size()), full.data(), &part);
  if (length == 0 || length >= full.size()) return name;
  return full.data();
}

}  // namespace

std::int32_t NamingFlag(const PixvertOptions& record, int toggle) {
  std::int32_t value = 0;
  // Copied bytewise because offsets such as 50 and 54 are not multiples of four. Toggle 1 reads
  // offset 50 and toggle 5 offset 46; a toggle outside 1 to 5 would read beyond the offset table.
  std::memcpy(&value, reinterpret_cast<const char*>(&record) + kNamingFlagOffsets[toggle - 1], sizeof value);
  return value;
}

void SetNamingFlag(PixvertOptions* record, int toggle, std::int32_t value) {
  std::memcpy(reinterpret_cast<char*>(record) + kNamingFlagOffsets[toggle - 1], &value, sizeof value);
}

// "img0012a.bmp" gives leading "img", number "0012", trailing "a" and extension ".BMP".
FileNameParts SplitFileName(const std::string& name) {
  const std::string path = FullPath(name);
  const std::size_t separator = path.find_last_of("\\/:");
  const std::string file = separator == std::string::npos ? path : path.substr(separator + 1);
  const std::size_t dot = file.find_last_of('.');
  const std::string base = dot == std::string::npos ? file : file.substr(0, dot);
  FileNameParts parts;
  parts.extension = dot == std::string::npos ? std::string{} : Upper(file.substr(dot));

  long first = -1, last = -1;
  for (std::size_t i = 0; i < base.size(); ++i) {
    const char c = base[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      if (first < 0) first = static_cast<long>(i);
      // last moves only on digits, so a dot counts only between digits: "scan1.20b" has the number
      // "1.20", while "a1.b" has "1" and the trailing text ".b".
      last = static_cast<long>(i);
    } else if (first >= 0 && c != '.') {
      break;
    }
  }
  if (first < 0) {
    parts.leading = base;
    return parts;
  }
  parts.has_number = true;
  parts.leading = base.substr(0, static_cast<std::size_t>(first));
  parts.number = base.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
  parts.trailing = base.substr(static_cast<std::size_t>(last + 1));
  return parts;
}

void TakeFileNameTexts(const std::string& name, SampleTexts* texts) {
  const FileNameParts parts = SplitFileName(name);
  texts->extension = parts.extension;
  texts->leading_lower = Lower(parts.leading);
  texts->leading_upper = Upper(parts.leading);
  // A name without digits leaves the number and trailing texts as they were, so the sample still
  // shows a number.
  if (parts.has_number) {
    texts->number = parts.number;
    texts->trailing_upper = Upper(parts.trailing);
    texts->trailing_lower = Lower(parts.trailing);
  }
}

// With no texts supplied and flags 1, 2, 4 and 5 set, the sample is "leading text12345text.BMP".
// Clearing flag 4 turns the "text" after the number into "any1"; clearing flag 2 turns it into
// "?".
SampleName BuildSampleName(const PixvertOptions& record, const SampleTexts& texts) {
  SampleName sample{{}, false, false};
  sample.text = NamingFlag(record, 1) != 0 ? Or(texts.leading_lower, "leading text")
                                           : Or(texts.leading_upper, "LEADING TEXT");
  sample.text += Or(texts.number, "12345");
  if (NamingFlag(record, 2) != 0) {
    sample.toggle4_enabled = true;
    if (NamingFlag(record, 4) != 0) {
      sample.toggle3_enabled = true;
      sample.text += NamingFlag(record, 3) != 0 ? Or(texts.trailing_upper, "TEXT") : Or(texts.trailing_lower, "text");
    } else {
      sample.text += Or(texts.any, "any1");
    }
  } else {
    sample.text += Or(texts.off, "?");
  }
  // The text `any` serves here and for the trailing part; only the fallback literals differ.
  sample.text += NamingFlag(record, 5) != 0 ? Or(texts.extension, ".BMP") : Or(texts.any, ".???");
  return sample;
}

}  // namespace pixoptions
