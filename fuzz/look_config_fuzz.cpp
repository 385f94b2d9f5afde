// The look configuration readers: the whole-file table and the line reader of the key=value
// functions take any bytes; every value found reads as a colour and an integer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ctlkit/look_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LookConfig config;
  const HRESULT parsed = config.Parse(text);
  if ((parsed == S_OK) != (config.size() > 0)) __builtin_trap();
  for (const char* key : {"lightpos.x", "main.fractal.topcolor", "popup.tile.width", "a"}) {
    if (const char* value = config.Find(key)) {
      (void)ParseLookColour(value);
      (void)std::atoi(value);
    }
  }
  ctlkit::VisitConfigLines(text, [](std::string_view key, std::string_view value) {
    if (key.size() + value.size() >= 119) __builtin_trap();  // a piece never passes 119 characters
    const std::string copy(value);
    (void)ParseLookColour(copy.c_str());
  });
  return 0;
}
