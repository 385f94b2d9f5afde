// Helpers shared by every module's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

namespace norv::test {

// The NORV_ROOT folder that the test main made for this test process.
std::filesystem::path root();
// A fresh empty folder under the test root.
std::filesystem::path fresh_dir(const std::string& name);
// A file's bytes ("" when it cannot be read), and a file written with `text`, its folders made.
std::string file_text(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);
// The source tree and the program folder of this build.
std::filesystem::path source_dir();
std::filesystem::path bin_dir();
// True when an outside tool is on PATH. A tool of the test set-up that is missing also fails
// the test, naming the Debian package to install.
bool have_tool(const std::string& name);
// Runs a program with arguments (no shell); returns its exit status and fills `output` with
// what it wrote to stdout.
int run_tool(const std::vector<std::string>& argv, std::string* output = nullptr);

// Whether the font files that text is drawn from are the ones the golden pictures were made
// with (checked once per process); the failure says which package to install. Every test that
// compares drawn text with fixed pixels asserts this first.
::testing::AssertionResult pinned_fonts_installed();

// Compares the colour (low 24 bits) of a drawn picture with a golden PNG kept in the source
// tree at `golden` (relative to the source folder). With NORV_UPDATE_GOLDEN set, the golden is
// rewritten first. On a difference the picture is saved beside the test root for inspection.
::testing::AssertionResult matches_golden(const std::vector<std::uint32_t>& pixels, int width, int height,
                                          const std::filesystem::path& golden);

}  // namespace norv::test
