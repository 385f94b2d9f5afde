// Set-up files of the capture control: whatever the bytes, the reader applies values only from
// inside the file, and a file it reads whole writes back as the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "setupfiles/setup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fotrix::SetupValuesTarget read;
  const fotrix::SetupReadResult result = fotrix::ReadSetupBytes(bytes, read);
  if (read.values.save_file_name.size() >= 260) std::abort();
  if (result == fotrix::SetupReadResult::kRead && bytes.substr(0, 4) == "SS02") {
    fotrix::SetupValuesTarget again;
    if (fotrix::ReadSetupBytes(fotrix::SetupFileBytes(read.values), again) != fotrix::SetupReadResult::kRead ||
        again.values.fields != read.values.fields || again.values.type_records != read.values.type_records ||
        again.values.save_file_name != read.values.save_file_name)
      std::abort();
  }
  return 0;
}
