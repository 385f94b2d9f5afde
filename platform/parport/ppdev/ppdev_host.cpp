// The host's side of the ppdev seam: the real device nodes, /proc and the system calls.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "parport/ppdev/ppdev_system.h"

namespace norv::parport {
namespace {

class HostPpdevSystem final : public PpdevSystem {
 public:
  // With the error_code overload an unreadable /dev yields an empty list instead of an exception,
  // and make_ppdev_backend then returns null.
  std::vector<int> node_numbers() override {
    std::vector<int> numbers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("parport", 0) != 0 || name.size() == 7) continue;
      const std::string digits = name.substr(7);
      // "parport0" passes with digits "0". The three-digit limit keeps the value well within
      // atoi's range.
      if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
          digits.size() > 3)
        continue;
      numbers.push_back(std::atoi(digits.c_str()));
    }
    // Directory order is unspecified, and ports are listed in the order returned here.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }

  std::string read_text(const std::string& path) override {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
  }

  int open(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    return fd >= 0 ? fd : -errno;
  }

  // Repeats a call that a signal interrupted, and folds any non-negative result into 0, so callers
  // can test for zero.
  int ioctl(int fd, unsigned long request, void* argument) override {
    int result;
    do result = ::ioctl(fd, request, argument);
    while (result < 0 && errno == EINTR);
    return result < 0 ? -errno : 0;
  }

  // Unlike ioctl, an interrupted write is not repeated here: -EINTR goes back to write_data, which
  // checks its cancel flag before offering the bytes again.
  long write(int fd, const void* bytes, std::size_t count) override {
    const ssize_t written = ::write(fd, bytes, count);
    return written >= 0 ? long(written) : -long(errno);
  }

  void close(int fd) override { ::close(fd); }
};

}  // namespace

std::unique_ptr<PpdevSystem> make_host_ppdev_system() { return std::make_unique<HostPpdevSystem>(); }

}  // namespace norv::parport
