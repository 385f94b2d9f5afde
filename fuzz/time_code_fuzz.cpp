// Typed time codes: any text is parsed at each of the three rates, and the count it gives must
// show as a time code that parses back to the same count (or to the last one of the rate).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "timecode/time_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int rate = 0; rate < 3; ++rate) {
    ctlkit::TimeCode code;
    if (rate == 1) code.SetDropFrame();
    if (rate == 2) code.Set25();
    code.Parse(text);
    const std::string shown = code.Format();
    if (shown.size() != 11) std::abort();
    ctlkit::TimeCode again = code;
    again.Parse(shown);
    if (again.Format() != shown) std::abort();
  }
  return 0;
}
