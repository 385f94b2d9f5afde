// The system calls of the ppdev back-end, behind one seam so that tests can stand a mock
// descriptor in for /dev/parportN.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace norv::parport {

class PpdevSystem {
 public:
  virtual ~PpdevSystem() = default;
  // N of every /dev/parportN node, ascending.
  virtual std::vector<int> node_numbers() = 0;
  // The text of a file under /proc; empty when it cannot be read.
  virtual std::string read_text(const std::string& path) = 0;
  // A descriptor, or -errno.
  virtual int open(const std::string& path) = 0;
  // 0, or -errno.
  virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
  // The bytes written, or -errno.
  virtual long write(int fd, const void* bytes, std::size_t count) = 0;
  virtual void close(int fd) = 0;
};

// The host's calls.
std::unique_ptr<PpdevSystem> make_host_ppdev_system();

class ParportBackend;
// The back-end over `system`; null when the system has no /dev/parport node.
std::unique_ptr<ParportBackend> make_ppdev_backend(std::unique_ptr<PpdevSystem> system);

}  // namespace norv::parport
