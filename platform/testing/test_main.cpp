// Every test process runs with its own NORV_ROOT and headless devices, so tests never touch
// the user's state or a real display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace norv::test {
void set_root(const std::filesystem::path& folder);
}

// Leaks inside system libraries that the layer cannot free: fontconfig keeps part of the
// configuration it parses for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "norv-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    perror("mkdtemp");
    return 2;
  }
  std::filesystem::path root = pattern;
  setenv("NORV_ROOT", root.c_str(), 1);
  setenv("NORV_DISPLAY", "headless", 0);
  setenv("NORV_AUDIO", "null", 0);
  norv::test::set_root(root);

  ::testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();

  if (std::getenv("NORV_KEEP_TEST_ROOT") == nullptr) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  return status;
}
