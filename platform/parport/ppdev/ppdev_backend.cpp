// NORV_PARPORT=ppdev: the host's printer ports through Linux ppdev. LPT n is /dev/parport(n-1);
// its register base comes from /proc/sys/dev/parport/parport(n-1)/base-addr. A handle claims its
// port exclusively (PPEXCL, PPCLAIM) in compatibility mode, where the port has no extended
// control register; register reads and writes use the claim of this process's open handle, or
// claim the port for that one access when no handle holds it.
#include <sys/ioctl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "norv/clock.h"
#include "parport/parport_backend.h"
#include "parport/ppdev/ppdev_system.h"

namespace norv::parport {
namespace {

// How long one stalled write waits for the printer before the writer looks at its cancel flag.
constexpr long kWriteStallMicroseconds = 100'000;
constexpr std::size_t kWriteChunk = 64;

DWORD win32_error_of(int negative_errno, bool claiming) {
  switch (-negative_errno) {
    case ENOENT:
    case ENODEV: return ERROR_FILE_NOT_FOUND;
    case ENXIO: return claiming ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EAGAIN: return ERROR_ACCESS_DENIED;
    case EIO: return ERROR_GEN_FAILURE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_GEN_FAILURE;
  }
}

class PpdevBackend;

class PpdevClaim final : public PortClaim {
 public:
  PpdevClaim(PpdevBackend* backend, std::size_t index, int fd) : backend_(backend), index_(index), fd_(fd) {}
  ~PpdevClaim() override;
  DWORD write_data(std::span<const BYTE> bytes, DWORD& written, const std::atomic<bool>& cancel) override;

 private:
  PpdevBackend* backend_;
  std::size_t index_;
  int fd_;
};

class PpdevBackend final : public ParportBackend {
 public:
  PpdevBackend(std::unique_ptr<PpdevSystem> system, std::vector<int> nodes) : system_(std::move(system)) {
    for (int node : nodes) {
      const std::string text = system_->read_text("/proc/sys/dev/parport/parport" + std::to_string(node) + "/base-addr");
      const unsigned long base = std::strtoul(text.c_str(), nullptr, 10);
      infos_.push_back({node + 1, base > 0 && base < 0x10000 ? WORD(base) : WORD(0)});
      states_.push_back({});
    }
  }

  const char* name() const override { return "ppdev"; }
  std::span<const PortInfo> ports() const override { return infos_; }

  DWORD claim(const PortInfo& port, std::unique_ptr<PortClaim>& claim) override {
    const std::size_t index = index_of(port);
    int fd = -1;
    if (DWORD error = open_claimed(port, fd); error != ERROR_SUCCESS) return error;
    timeval stall{0, kWriteStallMicroseconds};
    system_->ioctl(fd, PPSETTIME, &stall);
    std::lock_guard guard(lock_);
    states_[index].handle_fd = fd;
    claim = std::make_unique<PpdevClaim>(this, index, fd);
    return ERROR_SUCCESS;
  }

  BYTE read_register(const PortInfo& port, unsigned offset) override {
    if (offset == kExtendedControlRegister) return 0xFF;  // compatibility mode: no ECR
    std::lock_guard guard(lock_);
    const std::size_t index = index_of(port);
    const int fd = session_fd(port, index);
    if (fd < 0) return 0xFF;
    unsigned char value = 0xFF;
    const unsigned long request = offset == kDataRegister ? PPRDATA : offset == kStatusRegister ? PPRSTATUS : PPRCONTROL;
    if (system_->ioctl(fd, request, &value) != 0) value = 0xFF;
    if (offset == kControlRegister) value = (value & 0x1F) | 0xC0 | (states_[index].reversed ? 0x20 : 0);
    end_session(index, fd);
    return value;
  }

  void write_register(const PortInfo& port, unsigned offset, BYTE value) override {
    if (offset != kDataRegister && offset != kControlRegister) return;
    std::lock_guard guard(lock_);
    const std::size_t index = index_of(port);
    const int fd = session_fd(port, index);
    if (fd < 0) return;
    unsigned char byte = value;
    if (offset == kDataRegister) {
      system_->ioctl(fd, PPWDATA, &byte);
    } else {
      byte = value & 0x0F;
      system_->ioctl(fd, PPWCONTROL, &byte);
      const bool reverse = (value & 0x20) != 0;
      if (reverse != states_[index].reversed) {
        int direction = reverse ? 1 : 0;
        if (system_->ioctl(fd, PPDATADIR, &direction) == 0) states_[index].reversed = reverse;
      }
    }
    end_session(index, fd);
  }

  PpdevSystem& system() { return *system_; }

  void release(std::size_t index, int fd) {
    {
      std::lock_guard guard(lock_);
      if (states_[index].handle_fd == fd) states_[index].handle_fd = -1;
    }
    system_->ioctl(fd, PPRELEASE, nullptr);
    system_->close(fd);
  }

 private:
  struct PortState {
    int handle_fd = -1;   // the claim of this process's open handle
    bool reversed = false;
  };

  std::size_t index_of(const PortInfo& port) const { return std::size_t(&port - infos_.data()); }

  std::string node_path(const PortInfo& port) const { return "/dev/parport" + std::to_string(port.number - 1); }

  // Opens the node and claims the port exclusively in compatibility mode.
  DWORD open_claimed(const PortInfo& port, int& fd) {
    fd = system_->open(node_path(port));
    if (fd < 0) return win32_error_of(fd, false);
    int result = system_->ioctl(fd, PPEXCL, nullptr);
    if (result == 0) result = system_->ioctl(fd, PPCLAIM, nullptr);
    if (result != 0) {
      system_->close(fd);
      fd = -1;
      return win32_error_of(result, true);
    }
    int mode = IEEE1284_MODE_COMPAT;
    system_->ioctl(fd, PPSETMODE, &mode);
    return ERROR_SUCCESS;
  }

  // The descriptor for one register access: the handle's claim, else a claim of its own.
  int session_fd(const PortInfo& port, std::size_t index) {
    if (states_[index].handle_fd >= 0) return states_[index].handle_fd;
    int fd = -1;
    return open_claimed(port, fd) == ERROR_SUCCESS ? fd : -1;
  }

  void end_session(std::size_t index, int fd) {
    if (fd == states_[index].handle_fd) return;
    system_->ioctl(fd, PPRELEASE, nullptr);
    system_->close(fd);
  }

  std::unique_ptr<PpdevSystem> system_;
  std::vector<PortInfo> infos_;
  std::mutex lock_;
  std::vector<PortState> states_;
};

PpdevClaim::~PpdevClaim() { backend_->release(index_, fd_); }

DWORD PpdevClaim::write_data(std::span<const BYTE> bytes, DWORD& written, const std::atomic<bool>& cancel) {
  written = 0;
  while (written < bytes.size()) {
    if (cancel.load()) return ERROR_OPERATION_ABORTED;
    const std::size_t count = std::min(kWriteChunk, bytes.size() - written);
    const long result = backend_->system().write(fd_, bytes.data() + written, count);
    if (result > 0) {
      written += DWORD(result);
      continue;
    }
    // Nothing taken within the stall time (the printer is busy or absent): look at the cancel
    // flag and offer the bytes again.
    if (result == 0 || result == -EAGAIN || result == -EINTR) {
      clock::sleep_until_ns(clock::now_ns() + 1'000'000);
      continue;
    }
    return win32_error_of(int(result), false);
  }
  return ERROR_SUCCESS;
}

}  // namespace

std::unique_ptr<ParportBackend> make_ppdev_backend(std::unique_ptr<PpdevSystem> system) {
  std::vector<int> nodes = system->node_numbers();
  if (nodes.empty()) return nullptr;
  return std::make_unique<PpdevBackend>(std::move(system), std::move(nodes));
}

std::unique_ptr<ParportBackend> create_ppdev_backend(const std::string&) {
  return make_ppdev_backend(make_host_ppdev_system());
}

}  // namespace norv::parport
