/*
 * Builds the tip's text from the fields that the info's mask marks as answered, adding each part
 * after the ones before it.
 */
#include "browser/tip_text.h"

#include <cstdio>

namespace binsrv {

namespace {

// "1023 Bytes", "1023KB", "1.5 MB", "2.0 GB", each followed by `tail`.
std::string amount(ULONGLONG value, const char* bytes, const char* tail) {
  char text[64];
  // Whole KB are cut, not rounded: 2047 bytes give "1KB". From 1 MB on one decimal is kept, so
  // 1572864 gives "1.5 MB".
  if (value < 1024)
    std::snprintf(text, sizeof text, "%d %s%s", int(value), bytes, tail);
  else if (value < 1048576)
    std::snprintf(text, sizeof text, "%dKB%s", int(value / 1024), tail);
  else if (value < 1073741824)
    std::snprintf(text, sizeof text, "%.1f MB%s", double(value) / 1048576.0, tail);
  else
    std::snprintf(text, sizeof text, "%.1f GB%s", double(value) / 1073741824.0, tail);
  return text;
}

}  // namespace

std::string tip_text(const BinItemInfo& info, bool quoteName) {
  std::string text;
  // Without a name buffer the name is taken from the info's own text field.
  const char* name = info.name != nullptr ? info.name : info.text;
  if (quoteName && (info.mask & BIN_INFO_NAME) != 0 && name != nullptr) text = std::string("\"") + name + "\"";
  // A file's size, or a drive's.
  const bool sized = (info.mask & (BIN_INFO_SIZE | BIN_INFO_TOTAL_BYTES)) != 0;
  if (sized) {
    if (!text.empty()) text += ' ';
    // The item's size wins when both it and the total are answered.
    text += amount((info.mask & BIN_INFO_SIZE) != 0 ? info.size : info.totalBytes, "Bytes", "");
  }
  if ((info.mask & BIN_INFO_FREE_BYTES) != 0) {
    if (!text.empty()) text += " (";
    text += amount(info.freeBytes, "Byte", " Free)");
  }
  return text;
}

}  // namespace binsrv
