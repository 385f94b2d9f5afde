// A stored size as the dialog shows it: bytes up to 1024, then kilobytes, then megabytes.
#pragma once

#include <string>

namespace pixoptions {

// "1000Bytes", "2.0K", "3.0M" (with one decimal); without decimals the value is truncated.
std::string FormatByteSize(long bytes, int decimals);

}  // namespace pixoptions
