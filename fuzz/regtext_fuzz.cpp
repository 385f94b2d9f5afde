// The key-file reader of regtool: any bytes either parse or are refused with a line number.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "reg_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<norv::regtool::Operation> operations;
  norv::regtool::ParseError error;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (norv::regtool::parse_reg_text(text, operations, error)) {
    for (const auto& op : operations) (void)norv::regtool::format_value(op.value);
  } else if (error.line < 1) {
    __builtin_trap();  // a refusal always names its line
  }
  return 0;
}
