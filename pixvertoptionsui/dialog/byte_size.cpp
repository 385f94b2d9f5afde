/*
 * Picks a unit by size, scales the count to it and joins number and unit without a space.
 */
#include "dialog/byte_size.h"

#include <cstdio>

namespace pixoptions {

std::string FormatByteSize(long bytes, int decimals) {
  double value = static_cast<double>(bytes);
  const char* unit = "Bytes";
  if (bytes >= 1048576) {
    value /= 1048576.0;
    unit = "M";
  } else if (bytes <= 1024) {
    // Byte counts are whole: 1024 gives "1024Bytes", while 1025 with one decimal gives "1.0K".
    decimals = 0;
  } else {
    value /= 1024.0;
    unit = "K";
  }
  char text[64];
  if (decimals > 0)
    std::snprintf(text, sizeof text, "%.*f%s", decimals, value, unit);
  else
    std::snprintf(text, sizeof text, "%i%s", static_cast<int>(value), unit);
  return text;
}

}  // namespace pixoptions
