// The texts of the detail views' columns: sizes, modification times, attribute letters, time
// codes, and the clip columns read from a clip file's property set.
#pragma once

#include <string>

#include "binsrv/namespace_node.h"

namespace binsrv {

// "1023 Bytes", "1.0 KB", "1.0 MB", "1.0 GB".
std::string size_text(ULONGLONG size);
// The local short date and the time without seconds ("12/15/2026 8:05 PM").
std::string time_text(const FILETIME& written);
// "R", "A" and "H" for the flags that are set.
std::string attribute_text(DWORD flags);
// "h:mm:ss:ff" at the clip frame rate (25 or 30 frames per second).
std::string time_code(LONG frames);
// Frames per second of clips: 30 when the video system's "Format" value is 1 or missing, else 25
// (read once per process).
LONG clip_frame_rate();

struct ClipTexts {
  std::string length = " ", sourceIn = " ", sourceOut = " ", tape = " ", comment = " ";
};
// The clip columns of an item named `name` whose node is `child`: all blank unless the name ends
// in "lcp" and the file's "NorvUI/Properties" stream holds the clip property-set class.
ClipTexts clip_texts(const char* name, INamespaceFolder* child);

}  // namespace binsrv
