// The failures tests ask for (norv/file_fault_test.h), counted down by ReadFile and WriteFile.
#pragma once

#include <filesystem>

namespace norv::platform {

// True when this call on `file` is the one chosen to fail; counts the call otherwise.
bool write_should_fail(const std::filesystem::path& file);
bool read_should_fail(const std::filesystem::path& file);

}  // namespace norv::platform
