// Registers a library of the program folder in the test's registry, as the suite's
// registration tool does.
#pragma once

#include <string>

#include "win/errors.h"

namespace pixvert::test {

// Calls DllRegisterServer (or DllUnregisterServer) of `file` (e.g. "pixvert2.so").
HRESULT register_library(const std::string& file, bool registering = true);

// Removes every row of the format list, so that a test sees only the translators it
// registers itself and not the library's own.
void clear_format_list();

// Writes `bytes` to a new file and returns its path.
std::string write_file(const std::string& folder, const std::string& name, const std::string& bytes);

// The bytes of a test-format file: signature, width, height and `height` rows of
// 24-bit pixels whose bytes all hold `fill`.
std::string test_format_file(const char* signature, int width, int height, char fill);

}  // namespace pixvert::test
