/*
 * Gives tests their scratch folders, file access, outside tools and picture comparison. The test
 * main must call set_root before any test runs, because fresh_dir and matches_golden build their
 * paths on that one shared folder. Golden pictures are read from the source tree, while a picture
 * that differs is saved under the root.
 */
#include "norv/test_support.h"

#include "norv/desktop_test.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

// Passed to spawned tools, so they see the time zone, locale and home folder that the test main
// set.
extern char** environ;

namespace norv::test {
namespace {
// Empty until set_root is called; paths built on it would then be relative to the working
// directory.
std::filesystem::path g_root;
}

void set_root(const std::filesystem::path& folder) { g_root = folder; }

std::filesystem::path root() { return g_root; }

// `name` must be relative, since an absolute path would replace the root in the join and that
// folder would be deleted. A failed removal is ignored, but a failed creation throws.
std::filesystem::path fresh_dir(const std::string& name) {
  auto folder = g_root / name;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);
  return folder;
}

// A missing file and an empty one give the same answer.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream(path, std::ios::binary) << text;
}

std::filesystem::path source_dir() { return NORV_SOURCE_DIR_VALUE; }
std::filesystem::path bin_dir() { return NORV_BIN_DIR_VALUE; }

// Looks through PATH entry by entry. Empty entries are skipped, so "/usr/bin::/bin" tries two
// folders and never the working directory.
bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest = path;
  while (!rest.empty()) {
    auto colon = rest.find(':');
    auto dir = rest.substr(0, colon);
    if (!dir.empty() && access((std::string(dir) + "/" + name).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

bool have_tool(const std::string& name) {
  // The tools the tests compare with, and the Debian package (in tools/packages.txt) of each.
  // One of these missing is a fault of the machine, not a reason to pass quietly.
  static constexpr std::pair<const char*, const char*> kPackages[] = {
      {"cjpeg", "libjpeg-turbo-progs"}, {"compare", "imagemagick"},  {"convert", "imagemagick"},
      {"djpeg", "libjpeg-turbo-progs"}, {"ffmpeg", "ffmpeg"},        {"gsf", "libgsf-bin"},
      {"nm", "binutils"},               {"gimp-console", "gimp"},    {"inkscape", "inkscape"},
      {"wmf2gd", "libwmf-bin"},         {"pdftoppm", "poppler-utils"}, {"pngcheck", "pngcheck"},
      {"ppmtobmp", "netpbm"},           {"sox", "sox"},              {"tiffcp", "libtiff-tools"},
      {"tiffinfo", "libtiff-tools"},    {"vips", "libvips-tools"},   {"w3m", "w3m"},
  };
  if (on_path(name)) return true;
  // ADD_FAILURE does not stop the test, so the caller still gets false and must leave by itself. A
  // tool outside the table gives a plain false with no failure.
  for (const auto& [tool, package] : kPackages)
    if (name == tool) ADD_FAILURE() << name << " is not on PATH: install the Debian package " << package;
  return false;
}

// `argv` needs at least the program's name, which is looked up on PATH. Output is appended to what
// `output` already holds. The answer is -1 when the pipe or the spawn fails, or when a signal ends
// the program.
int run_tool(const std::vector<std::string>& argv, std::string* output) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must go before reading, or the loop below would never see
  // the end of the output.
  close(pipe_fds[1]);
  if (rc != 0) {
    close(pipe_fds[0]);
    return -1;
  }
  std::array<char, 4096> buffer;
  ssize_t n;
  // Drains the pipe even without `output`, and before waitpid: a child that fills the pipe would
  // block, and waiting for it first would hang both.
  while ((n = read(pipe_fds[0], buffer.data(), buffer.size())) > 0)
    if (output) output->append(buffer.data(), static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace norv::test

namespace norv::test {

::testing::AssertionResult matches_golden(const std::vector<std::uint32_t>& pixels, int width, int height,
                                          const std::filesystem::path& golden) {
  norv::desktop::Image actual;
  actual.width = width;
  actual.height = height;
  actual.pixels.reserve(pixels.size());
  for (std::uint32_t pixel : pixels) actual.pixels.push_back(pixel & 0xFFFFFF);
  const auto golden_path = source_dir() / golden;
  // After an update the golden is still loaded and compared, which checks that the picture
  // survives being saved.
  if (std::getenv("NORV_UPDATE_GOLDEN") != nullptr && !norv::desktop::save_png(actual, golden_path)) {
    return ::testing::AssertionFailure() << "cannot write " << golden_path;
  }
  norv::desktop::Image expected;
  if (!norv::desktop::load_png(golden_path, &expected)) {
    return ::testing::AssertionFailure() << "cannot read " << golden_path;
  }
  // Checked before the pixels, so that one index means the same place in both pictures. `pixels`
  // must hold width times height entries.
  if (expected.width != width || expected.height != height) {
    return ::testing::AssertionFailure() << "golden is " << expected.width << "x" << expected.height
                                         << ", picture is " << width << "x" << height;
  }
  int differing = 0;
  std::size_t first = 0;
  for (std::size_t k = 0; k < actual.pixels.size(); ++k) {
    if (actual.pixels[k] != (expected.pixels[k] & 0xFFFFFF)) {
      // Keeps the index of the first difference, reported as column and row: index 1283 at width
      // 640 is 3,2.
      if (differing++ == 0) first = k;
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  // "menu.png" becomes "menu_actual.png" in the root, which the test main deletes at exit unless
  // NORV_KEEP_TEST_ROOT is set.
  const auto saved = root() / golden.filename().replace_extension("").concat("_actual.png");
  norv::desktop::save_png(actual, saved);
  return ::testing::AssertionFailure() << differing << " pixels differ from " << golden_path << ", the first at "
                                       << first % std::size_t(width) << "," << first / std::size_t(width)
                                       << "; the picture is in " << saved;
}

}  // namespace norv::test
