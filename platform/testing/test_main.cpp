// Every test process runs with its own NORV_ROOT and headless devices, so tests never touch
// the user's state or a real display; and with a fixed time zone, locale and home folder, so
// that nothing a test sees depends on how the machine running it was set up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <ctime>

namespace norv::test {
void set_root(const std::filesystem::path& folder);
}

// Leaks inside system libraries that the layer cannot free: fontconfig keeps part of the
// configuration it parses for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// The sanitizer runtime's tracking of the thread-local blocks of libraries opened at run time
// (servers, the layer's modules) guesses a block's extent from the bytes in front of it, and a
// wrong guess crashes the leak checker's thread suspender at exit. The leak checker does not need
// it: those blocks are reached through the thread's own block table.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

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
  // No test touches a real printer port; a test that wants the camera simulator chooses it
  // (norv/parport_test.h).
  setenv("NORV_PARPORT", "none", 1);
  // Also for the outside tools a test runs: numbers in their output use the C locale's point.
  setenv("TZ", "UTC", 1);
  tzset();
  setenv("LC_ALL", "C.UTF-8", 1);
  // The desktop and documents folders lie under HOME (or where XDG says); keep them inside the root.
  std::filesystem::create_directories(root / "home");
  setenv("HOME", (root / "home").c_str(), 1);
  for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR"}) unsetenv(xdg);
  norv::test::set_root(root);

  ::testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();

  if (std::getenv("NORV_KEEP_TEST_ROOT") == nullptr) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  return status;
}
